// The windows that follow the scene of a main window: registered on the window when it is
// made, they run in the fixed order of SceneFollower (scene/sceneevents.hpp).
#pragma once

#include "platform/graphics/callback.hpp"
#include "scene/sceneevents.hpp"

namespace gn {

// Registers on main window hfig: the 3D view (fits its axes to a new 3D patch, lights a lit
// one), the view-point mesh, the shadows and the masks (each refreshed after an object was
// drawn, masks exactly), and the main window's controls (the site text after a site change,
// the buttons after a settings change).
void followscene(hg::Handle hfig);

// While one lives, the 3D view of main window hfig is not fitted to each new 3D patch; when
// it ends (not by an error), the view is fitted once to what was made.
using RefitOnce = Held3d;

}  // namespace gn
