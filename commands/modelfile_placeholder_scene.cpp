#include "commands/modelfile_placeholder_scene.hpp"

namespace gn {

// Does nothing yet: the main window's key actions are not built.
void keyboardfunction(const std::string& /*key*/, const std::string& /*keyname*/,
                      hg::Handle /*hfig*/) {}

}  // namespace gn
