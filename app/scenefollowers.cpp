/*
 * Ties a main window's scene events to the refreshes that depend on them: one listener per
 * follower, filled with callbacks that capture nothing and so stay valid after the function
 * returns.
 */
#include "app/scenefollowers.hpp"

#include "app/controlsrefresh.hpp"
#include "maps/masks.hpp"
#include "maps/shadows.hpp"
#include "maps/viewpointmesh.hpp"
#include "scene/sceneevents.hpp"
#include "ui/axesfit.hpp"

namespace gn {

void followscene(hg::Handle hfig) {
  SceneEvents& events = SceneEvents::of(hfig);
  SceneListener view3d;
  view3d.added3d = [](hg::Handle, hg::Handle ax3) { axistight(ax3); };
  view3d.lit3d = [](hg::Handle fig, hg::Handle h3) { illuminationmodele3d(fig, h3); };
  events.listen(SceneFollower::View3D, view3d);
  // All three use the same event, drawnjoined; which refresh runs first follows from the
  // SceneFollower value given to listen, not from the order of these lines.
  SceneListener cut, shadows, masks;
  cut.drawnjoined = [](hg::Handle fig) { updatemesh0(fig); };
  shadows.drawnjoined = [](hg::Handle fig) { updateshadows(fig); };
  masks.drawnjoined = [](hg::Handle fig) { updatemasks(fig, "exact"); };
  events.listen(SceneFollower::ViewPointMesh, cut);
  events.listen(SceneFollower::Shadows, shadows);
  events.listen(SceneFollower::Masks, masks);
  SceneListener controls;
  controls.sitechanged = [](hg::Handle fig) { updatelatitudeville(fig); };
  controls.settingschanged = [](hg::Handle fig) { updatebuttons(fig); };
  events.listen(SceneFollower::MainControls, controls);
}

}  // namespace gn
