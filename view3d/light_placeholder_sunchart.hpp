// The sun light of the main window's 3D view. It does nothing yet: the 3D view and its
// light are not built.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Places the sun light at ViewPointPosition + 1e6 directionS.
void updatelight(hg::Handle hfig);

}  // namespace gn
