// The windows that follow the scene of a main window: registered on the window when it is
// made, they run in the fixed order of SceneFollower (scene/sceneevents.hpp).
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Registers on main window hfig: the 3D view (fits its axes to a new 3D patch, lights a lit
// one), the view-point mesh, the shadows and the masks (each refreshed after an object was
// drawn, masks exactly), and the main window's controls (the site text after a site change,
// the buttons after a settings change).
void followscene(hg::Handle hfig);

// While one lives, the 3D view of main window hfig is not fitted to each new 3D patch: a fit
// walks every patch of the view, so one per patch made the opening of a model of n objects
// cost n^2. When it ends (not by an error), the view is fitted once to what was made.
class RefitOnce {
 public:
  explicit RefitOnce(hg::Handle hfig);
  ~RefitOnce();
  RefitOnce(const RefitOnce&) = delete;
  RefitOnce& operator=(const RefitOnce&) = delete;

 private:
  hg::Handle hfig_;
  int errors_;
};

}  // namespace gn
