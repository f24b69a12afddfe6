// The sun shadows of a separate 3D window: the scene on the ground and the surfaces its free
// edges sweep down to the ground, cast by the window's own sun.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Redraws the patches shadows3D and Solidshadows3D of the window's handles from its copy of
// the scene and its directionS, as Shadow3D and SolidShadows ask; both emptied without a sun
// (ActiveSun off), outside sun maps (ProjectionType other than "stereography") or without
// faces. In visibility mode (ComputeVisibility) the visibility map is drawn instead.
void updateshadows3d(hg::Handle hfig);

}  // namespace gn
