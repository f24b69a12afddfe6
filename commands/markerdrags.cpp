/*
 * Moves the markers of the plan one pointer step at a time. A step takes the current figure, turns
 * the pointer into plan coordinates and shifts a marker or line; the two view point steps also
 * store ViewPointPosition and, depending on the mask mode, recompute masks. movea stores nothing:
 * the axis lines themselves carry the drag until endmovea reads the origin back from them.
 */
#include "commands/markerdrags.hpp"

#include <algorithm>
#include <string>

#include "app/plangrid.hpp"
#include "commands/commandcontext.hpp"
#include "commands/pointerreadout.hpp"
#include "maps/masks.hpp"
#include "maps/shadows.hpp"
#include "maps/viewpointmesh.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "ui/appdata.hpp"
#include "view3d/axes3d.hpp"

namespace gn {
namespace {

// The pointer in the plan held within the visible limits, snapped to the grid when asked.
PlanPointer dragpoint(hg::Handle hfig, bool snap) {
  PlanPointer p = planpointer(handleof(hfig, "axes2D")).clamped();
  const double grid = appnumber(hfig, "GridSize");
  // A grid size of zero or less means no snapping, which also keeps the division in snaptogrid
  // away from zero.
  if (snap && grid > 0) p.x = snaptogrid(p.x, grid), p.y = snaptogrid(p.y, grid);
  return p;
}

void moveto(hg::Handle marker, double x, double y) {
  hg::set(marker, {{"XData", x}, {"YData", y}});
}

bool viewpointsnap(hg::Handle hfig) {
  return appnumber(hfig, "ViewPointSnap") != 0;
}

// The interactive mask mode: "none" leaves the costly refreshes to the release.
std::string maskmode(hg::Handle hfig) {
  return getappdata1(hfig, "MaskInteractiveMode").str();
}

void showviewpoint(hg::Handle hfig) {
  if (appnumber(hfig, "ViewPoint3D") != 0) showviewpoint3d(hfig);
}

}  // namespace

double snaptogrid(double v, double step) {
  // With 12.25 and a step of 0.5, 24.5 rounds to 25 steps and gives 12.5.
  return rt::round(v / step) * step;
}

double liftedheight(double z0, double dy, double step, bool snap) {
  // The displacement is snapped, not the height, so a start off the grid keeps its offset: from
  // 1.7 with a step of 1, dy = 1.2 becomes 1 and gives 2.7.
  if (snap && step > 0) dy = snaptogrid(dy, step);
  return std::max(0.0, z0 + dy);
}

void movevp() {
  const hg::Handle f = hg::gcf();
  const PlanPointer p = dragpoint(f, viewpointsnap(f));
  moveto(handleof(f, "viewpoint"), p.x, p.y);
  showplanposition(f, p.x, p.y, p.width());
  // Read, changed in two elements and stored again, so that the height in the third survives the
  // move.
  rt::Value vp = getappdata1(f, "ViewPointPosition");
  vp.set(0, p.x);
  vp.set(1, p.y);
  hg::setappdata(f, "ViewPointPosition", vp);
  showviewpoint(f);
  if (const std::string mode = maskmode(f); mode != "none") updatemasks(f, mode);
}

void liftvp() {
  const hg::Handle f = hg::gcf();
  const hg::Handle marker = handleof(f, "viewpoint");
  const PlanPointer p = planpointer(handleof(f, "axes2D"));
  // Measured from the marker, which stays put during a lift, and added to z0, so the steps do not
  // add up. The pointer is not clamped, so a lift can go on past the visible plan.
  const double dy = p.y - hg::get(marker, "YData")[0];
  const double z = liftedheight(appnumber(marker, "z0"), dy, appnumber(f, "GridSize"), viewpointsnap(f));
  hg::set(handleof(f, "Zposition"), "String", rt::sprintf("%8.2f [m]", {rt::Value(z)}));
  rt::Value vp = getappdata1(f, "ViewPointPosition");
  vp.set(2, z);
  hg::setappdata(f, "ViewPointPosition", vp);
  showviewpoint(f);
  if (const std::string mode = maskmode(f); mode != "none") {
    updatemesh0(f);
    updatemasks(f, mode);
    updateshadows(f);
  }
}

void moverp() {
  const hg::Handle f = hg::gcf();
  const PlanPointer p = dragpoint(f, true);
  moveto(handleof(f, "rotatepoint"), p.x, p.y);
  showplanposition(f, p.x, p.y, p.width());
}

void movea() {
  const hg::Handle f = hg::gcf();
  const PlanPointer p = dragpoint(f, true);
  const hg::Handle xaxis = handleof(f, "Xaxis");
  double distance = 0;
  // The x line follows y alone; any other current object is taken for the y line, which follows x
  // alone.
  if (hg::gco() == xaxis) {
    hg::set(xaxis, "YData", rt::Value::row({p.y, p.y}));
    distance = p.y - appnumber(f, "Yorigin");
  } else {
    hg::set(handleof(f, "Yaxis"), "XData", rt::Value::row({p.x, p.x}));
    distance = p.x - appnumber(f, "Xorigin");
  }
  hg::set(handleof(f, "indicateurM"), "String", rt::sprintf("%8.2f", {rt::Value(distance)}));
  hg::drawnow();
}

void endmovea() {
  const hg::Handle f = hg::gcf();
  const double x0 = hg::get(handleof(f, "Yaxis"), "XData")[0];
  const double y0 = hg::get(handleof(f, "Xaxis"), "YData")[0];
  // The origin is saved with the model: a new one is a change to save.
  if (x0 != appnumber(f, "Xorigin") || y0 != appnumber(f, "Yorigin")) markmodified(f);
  // Stored only after the comparison above, which needs the old origin.
  hg::setappdata(f, "Xorigin", rt::Value(x0));
  hg::setappdata(f, "Yorigin", rt::Value(y0));
  hg::set(handleof(f, "indicateurM"), "String", "--");
  hg::set(f, {{"WindowButtonMotionFcn", "gnomara('PointerPosition')"}, {"WindowButtonUpFcn", ""}});
  updategrid(f);
  hg::drawnow();
}

void movesgi() {
  const hg::Handle f = hg::gcf();
  const hg::Handle ax = appnumber(f, "axes2D");
  const std::vector<hg::Handle> found = hg::findall(ax, {{"Tag", rt::Value("rectangleSGI")}});
  if (found.empty()) return;  // the selection has ended
  const hg::Handle rect = found.front();
  const PlanPointer p = planpointer(ax).clamped();
  const double x0 = hg::get(rect, "XData")[0], y0 = hg::get(rect, "YData")[0];
  // Five points, the last on the first, close the outline. From the fixed corner (2, 3) to a
  // pointer at (10, -1), x runs 2 10 10 2 2 and y runs 3 3 -1 -1 3.
  hg::set(rect, {{"XData", rt::Value::row({x0, p.x, p.x, x0, x0})},
                 {"YData", rt::Value::row({y0, y0, p.y, p.y, y0})}});
  hg::drawnow();
}

}  // namespace gn
