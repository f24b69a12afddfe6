#include "view3d/light_placeholder_sunchart.hpp"

namespace gn {

// No light to move until the 3D view exists.
void updatelight(hg::Handle) {}

}  // namespace gn
