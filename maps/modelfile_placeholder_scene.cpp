#include "maps/modelfile_placeholder_scene.hpp"

namespace gn {

// Each does nothing yet: the cut mesh, shadows and value markers are not built.
void updatemesh0(hg::Handle /*hfig*/, const std::string& /*mode*/) {}
void updateshadows(hg::Handle /*hfig*/, const std::string& /*mode*/) {}
void createvalueatpoint(hg::Handle /*hfig*/, double /*x*/, double /*y*/,
                        const rt::Value& /*values*/, const std::string& /*mode*/) {}

}  // namespace gn
