#include "settings/modelfile_placeholder_scene.hpp"

namespace gn {

// Does nothing yet: the display settings are not built.
void changebackgroundcolor(hg::Handle /*hfig*/, const rt::Value& /*colour*/) {}

}  // namespace gn
