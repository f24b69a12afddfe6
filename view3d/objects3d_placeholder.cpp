#include "view3d/objects3d_placeholder.hpp"

namespace gn {

// Does nothing yet: the 3D window's axis fitting is not built.
void axistight(hg::Handle /*ax*/) {}

// Does nothing yet: the lighting models are not built.
void illuminationmodele3d(hg::Handle /*hfig*/, hg::Handle /*h*/) {}

}  // namespace gn
