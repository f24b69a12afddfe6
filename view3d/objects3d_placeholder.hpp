// What the 3D view does to each new 3D copy of an object: fit the axes, light it. Not built
// yet: each does nothing for now.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Placeholder: will fit the 3D axes ax to their children; does nothing yet (the axes keep
// their automatic limits).
void axistight(hg::Handle ax);
// Placeholder: will give the 3D patch h the material of the window's lighting model; does
// nothing yet.
void illuminationmodele3d(hg::Handle hfig, hg::Handle h);

}  // namespace gn
