/*
 * Lets the user span a rectangle with two clicks in the plan and passes the objects it takes to a
 * callback. interactivemultiselection gathers the candidates, saves the window's key and button
 * callbacks and puts on_key and on_press in their place, all sharing one Band. The first press
 * fixes a corner and draws the dashed rectangle; the second reads the opposite corner, ends the
 * band and lets objectsinrectangle choose. Both the second press and Esc go through end_band,
 * which gives the window back its callbacks.
 */
#include "objectedit/rubberband.hpp"

#include <cmath>
#include <memory>
#include <string>

#include "objectedit/dragtools.hpp"
#include "objectedit/editoperations.hpp"
#include "objectedit/measuringmeshedits.hpp"
#include "objectedit/meshoffset.hpp"
#include "objectedit/objectcopy.hpp"
#include "objectedit/objectdeletion.hpp"
#include "objectedit/objectselection.hpp"
#include "objectedit/prismconversion.hpp"
#include "objectedit/propertydialog.hpp"
#include "objectedit/solarpaneledits.hpp"
#include "objectedit/usedvalues.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/num.hpp"
#include "scene/objectkinds.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

struct TestPoints {
  std::vector<double> x, y;
};

TestPoints testpoints(hg::Handle h) {
  const std::string kind = getappdata1(h, "type").str();
  TestPoints t;
  if (kind == "ValueAtPoint") return t;
  if (kind == "STL") return {getappdata1(h, "X").to_doubles(), getappdata1(h, "Y").to_doubles()};
  const rt::Value P = getappdata1(h, "polygone");
  if (P.isempty() || P.ndims() != 2 || P.dims()[1] < 2) return t;
  const std::vector<double> v = P.to_doubles();
  const std::size_t n = P.dims()[0];
  // Values are stored column after column, so with n rows the x of row i is v[i] and its y is v[i
  // + n]: for 4 corners, y starts at v[4]. Rows whose x is NaN hold no point and are skipped.
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isnan(v[i])) t.x.push_back(v[i]), t.y.push_back(v[i + n]);
  return t;
}

struct Band {
  hg::Handle fig = 0, ax = 0;
  std::vector<hg::Handle> candidates;
  hg::Callback key, down;
  bool started = false;  // the first corner is set
  PlanCorner P0{};
  std::function<void(const std::vector<hg::Handle>&)> open;
  // Set by end_band; on_key and on_press return at once when it is set, so a late event cannot end
  // the band twice.
  bool over = false;
};

PlanCorner current_point(const Band& b) {
  const rt::Value cp = hg::get(b.ax, "CurrentPoint");
  return {cp.at(0, 0), cp.at(0, 1)};
}

void delete_rectangle(const Band& b) {
  for (hg::Handle h : hg::findall(b.ax, {{"Tag", rt::Value("rectangleSGI")}})) hg::delete_object(h);
}

// Back to the plan's own pointer and callbacks, whichever way the band ends.
void end_band(Band& b) {
  b.over = true;
  // A candidate may have been deleted while the band was open, hence the test before its HitTest
  // is set back.
  for (hg::Handle h : b.candidates)
    if (hg::ishandle(h)) hg::set(h, "HitTest", "on");
  delete_rectangle(b);
  if (!hg::ishandle(b.fig)) return;
  hg::set(b.fig, {{"Pointer", "arrow"},
                  {"ButtonDownFcn", "gnomara('StartRZM')"},
                  {"WindowButtonMotionFcn", "gnomara('PointerPosition')"},
                  {"KeyPressFcn", b.key},
                  {"WindowButtonDownFcn", b.down}});
}

void on_key(const std::shared_ptr<Band>& bp) {
  Band& b = *bp;
  if (b.over) return;
  const std::string ch = hg::get_string(b.fig, "CurrentCharacter");
  // 27 is the character code of Esc; other keys leave the band running.
  if (ch.size() == 1 && ch[0] == 27) end_band(b);
}

void on_press(const std::shared_ptr<Band>& bp) {
  Band& b = *bp;
  if (b.over) return;
  if (!b.started) {
    b.started = true;
    b.P0 = current_point(b);
    const double x0 = b.P0[0], y0 = b.P0[1];
    // Five points close the outline, which starts only 0.001 wide at the first corner. Its tag is
    // how delete_rectangle finds it again.
    hg::line(b.ax, {{"XData", rt::Value::row({x0, x0 + 0.001, x0 + 0.001, x0, x0})},
                    {"YData", rt::Value::row({y0, y0, y0 + 0.001, y0 + 0.001, y0})},
                    {"ZData", rt::Value::row(std::vector<double>(5, planlevel("Hconstruction")))},
                    {"LineStyle", "--"},
                    {"Color", getappdata1(b.fig, "LineColor")},
                    {"Tag", "rectangleSGI"}});
    hg::set(b.fig, {{"Pointer", "crosshair"}, {"WindowButtonMotionFcn", "gnomara('moveSGI')"}});
    hg::drawnow();
    return;
  }
  const PlanCorner P1 = current_point(b);
  const std::vector<hg::Handle> candidates = b.candidates;
  // The band ends before open is called, so open starts with the plan's own callbacks, pointer and
  // HitTest already restored.
  end_band(b);
  const std::vector<hg::Handle> taken = objectsinrectangle(candidates, b.P0, P1);
  if (!taken.empty() && b.open) b.open(taken);
}

}  // namespace

std::vector<hg::Handle> objectsinrectangle(const std::vector<hg::Handle>& candidates,
                                           const PlanCorner& P0, const PlanCorner& P1) {
  // Only the x order of the clicks decides; equal x counts as left to right. With corners (0,0)
  // and (4,3), an outline reaching from x = 3 to x = 5 is left out when drawn from (0,0), but
  // taken when drawn from (4,3).
  const bool window = P0[0] <= P1[0];
  const std::vector<double> xv{P0[0], P1[0], P1[0], P0[0]}, yv{P0[1], P0[1], P1[1], P1[1]};
  std::vector<hg::Handle> taken;
  for (hg::Handle h : candidates) {
    const TestPoints t = testpoints(h);
    // Without this an object with no test points would be taken by every left-to-right rectangle,
    // since 0 points inside equals 0 points tested.
    if (t.x.empty()) continue;
    const std::vector<bool> in = rt::num::inpolygon(t.x, t.y, xv, yv);
    std::size_t n = 0;
    for (bool i : in) n += i ? 1 : 0;
    if (window ? n == in.size() : n > 0) taken.push_back(h);
  }
  return taken;
}

void interactivemultiselection(std::function<void(const std::vector<hg::Handle>&)> open) {
  const hg::Handle fig = hg::gcf();
  unselectobject(fig);
  const std::vector<hg::Handle> candidates = hg::handles_of(listobjects2d(fig));
  // With nothing to select the band never starts, and the window keeps its callbacks.
  if (candidates.empty()) return;
  auto bp = std::make_shared<Band>();
  Band& b = *bp;
  b.fig = fig;
  b.ax = getappdata1(fig, "axes2D").scalar();
  b.candidates = candidates;
  b.open = std::move(open);
  // Both must be read before the set below replaces them, or end_band would put the band's own
  // callbacks back.
  b.key = hg::get_callback(fig, "KeyPressFcn");
  b.down = hg::get_callback(fig, "WindowButtonDownFcn");
  for (hg::Handle h : candidates) hg::set(h, "HitTest", "off");
  // The callbacks own the band; it goes when the window's callbacks are given back.
  const auto run = [bp](void (*step)(const std::shared_ptr<Band>&)) {
    return hg::Callback([bp, step] { step(bp); }, "rubber band");
  };
  hg::set(fig, {{"Pointer", "fullcrosshair"},
                {"ButtonDownFcn", ""},
                {"KeyPressFcn", run(on_key)},
                {"WindowButtonDownFcn", run(on_press)}});
}

}  // namespace gn
