#include "app/scenefollowers.hpp"

#include <exception>
#include <map>

#include "app/controlsrefresh.hpp"
#include "maps/masks.hpp"
#include "maps/shadows.hpp"
#include "maps/viewpointmesh.hpp"
#include "scene/sceneevents.hpp"
#include "ui/axesfit.hpp"

namespace gn {
namespace {

// The windows whose fit waits, each with its holds and the 3D axes that got a patch meanwhile.
struct HeldFit {
  int holds = 0;
  hg::Handle ax3 = 0;  // 0 while no 3D patch was made
};

std::map<double, HeldFit>& heldfits() {
  static std::map<double, HeldFit> m;
  return m;
}

void fitnew3d(hg::Handle hfig, hg::Handle ax3) {
  const auto it = heldfits().find(hfig);
  if (it == heldfits().end()) return axistight(ax3);
  it->second.ax3 = ax3;
}

}  // namespace

RefitOnce::RefitOnce(hg::Handle hfig) : hfig_(hfig), errors_(std::uncaught_exceptions()) {
  ++heldfits()[hfig].holds;
}

RefitOnce::~RefitOnce() {
  const auto it = heldfits().find(hfig_);
  if (it == heldfits().end() || --it->second.holds > 0) return;
  const HeldFit held = it->second;
  heldfits().erase(it);
  if (held.ax3 != 0 && std::uncaught_exceptions() <= errors_) axistight(held.ax3);
}

void followscene(hg::Handle hfig) {
  SceneEvents& events = SceneEvents::of(hfig);
  SceneListener view3d;
  view3d.added3d = fitnew3d;
  view3d.lit3d = [](hg::Handle fig, hg::Handle h3) { illuminationmodele3d(fig, h3); };
  events.listen(SceneFollower::View3D, view3d);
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
