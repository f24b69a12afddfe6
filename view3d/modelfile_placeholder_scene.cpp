#include "view3d/modelfile_placeholder_scene.hpp"

namespace gn {

// Each does nothing yet: the 3D view's view point and lighting are not built.
void showviewpoint3d(hg::Handle /*hfig*/) {}
void illuminationmodele3d(hg::Handle /*hfig*/, const rt::Value& /*model*/) {}

}  // namespace gn
