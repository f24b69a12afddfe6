#include "objectedit/dragtools.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <string>
#include <vector>

#include "objectedit/editoperations.hpp"
#include "objectedit/editservices.hpp"
#include "objectedit/measuringmeshedits.hpp"
#include "objectedit/meshoffset.hpp"
#include "objectedit/objectcopy.hpp"
#include "objectedit/objectdeletion.hpp"
#include "objectedit/objectselection.hpp"
#include "objectedit/panelwindows.hpp"
#include "objectedit/prismconversion.hpp"
#include "objectedit/propertydialog.hpp"
#include "objectedit/solarpaneledits.hpp"
#include "objectedit/usedvalues.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/num.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"
#include "scene/scenetriangles.hpp"
#include "ui/appdata.hpp"
#include "ui/taggedchildren.hpp"

namespace gn {

namespace {

using rt::Matrix;
using rt::Value;

constexpr double kTiny = 0.001;
// Two plan points closer than this are one point: what is left between them is rounding of
// their coordinates, not a length (plan coordinates of up to 10^6 m round to 10^-10 m).
constexpr double kRounding = 1e-9;

struct Point {
  double x = 0, y = 0;
};

hg::Handle planaxes(hg::Handle fig) {
  return getappdata1(fig, "axes2D").scalar();
}
// The selected object; NaN when there is none (a drag whose object went away does nothing).
hg::Handle selected(hg::Handle fig) {
  const Value s = hg::getappdata(fig, "SelectedObject");
  return s.isempty() || !hg::ishandle(s.scalar()) ? NAN : s.scalar();
}

Point rawpointer(hg::Handle fig) {
  const Value cp = hg::get(planaxes(fig), "CurrentPoint");
  return {cp.at(0, 0), cp.at(0, 1)};
}

double snapped(double v, double g) {
  return g > 0 ? g * rt::num::round(v / g) : v;
}

// The pointer in the plan, kept within the visible plan and on the grid.
Point planpointer(hg::Handle fig) {
  const hg::Handle ax = planaxes(fig);
  Point p = rawpointer(fig);
  const Value xl = hg::get(ax, "XLim"), yl = hg::get(ax, "YLim");
  p.x = std::min(std::max(p.x, xl[0]), xl[1]);
  p.y = std::min(std::max(p.y, yl[0]), yl[1]);
  const double g = appnumber(fig, "GridSize");
  return {snapped(p.x, g), snapped(p.y, g)};
}

void readout(hg::Handle fig, const std::string& text) {
  hg::set(handleof(fig, "indicateurM"), "String", text);
}

Value root(std::string_view key) {
  return hg::getappdata(hg::kRoot, key);
}
void setroot(std::string_view key, Value v) {
  hg::setappdata(hg::kRoot, key, std::move(v));
}

// The state one step of a drag (its press, a motion or its end) may change, as the step found
// it. When the step fails, the guard stops the drag: the window's bulk-work flag and drawing
// tool key go back to what they were, its pointer and motion callback to the idle ones, before
// the error goes on, so that a broken drag neither keeps the pointer captive nor leaves the
// window believing bulk work or a tool is running. The release callback goes back to what the
// step found: the release of a drag whose motion failed still ends it with its refresh, since
// the steps before the failure may have changed the object.
class DragGuard {
 public:
  explicit DragGuard(hg::Handle fig)
      : fig_(fig),
        errors_(std::uncaught_exceptions()),
        noupdates_(hg::getappdata(fig, "NoUpdates")),
        current_(hg::getappdata(fig, "CurrentFunction")),
        release_(hg::get_callback(fig, "WindowButtonUpFcn")) {}
  ~DragGuard() {
    if (std::uncaught_exceptions() <= errors_ || !hg::ishandle(fig_)) return;
    putbacknoupdates(fig_, noupdates_);
    hg::setappdata(fig_, "CurrentFunction", current_);
    hg::set(fig_, {{"WindowButtonMotionFcn", "gnomara('PointerPosition')"},
                   {"WindowButtonUpFcn", release_},
                   {"Pointer", "arrow"}});
  }
  DragGuard(const DragGuard&) = delete;
  DragGuard& operator=(const DragGuard&) = delete;

 private:
  hg::Handle fig_;
  int errors_;
  Value noupdates_, current_;
  hg::Callback release_;
};

template <class F>
void dragstep(hg::Handle fig, F&& step) {
  const DragGuard guard(fig);
  step();
}

// --- the press ---------------------------------------------------------------------------

void startdrag(hg::Handle fig, const char* motion, const char* release, const char* pointer,
               const char* shape = nullptr) {
  hg::set(fig, {{"WindowButtonMotionFcn", motion}, {"WindowButtonUpFcn", release}});
  if (shape)
    hg::set(fig, {{"Pointer", "custom"}, {"PointerShapeCData", getappdata1(fig, shape)}});
  else
    hg::set(fig, "Pointer", pointer);
}

void pressdrag(hg::Handle fig, hg::Handle ho, bool shift) {
  setroot("GnomaraSelectionType", Value("normal_wait"));
  const std::string mode = rt::lower(getappdata1(ho, "mode").str());
  if (shift && mode == "height") return;
  if (shift) {
    deletemarks(planaxes(fig), "shadowcopy");
    copyobject(ho, fig);
  }
  if (mode == "move") {
    const Point p = planpointer(fig);
    setroot("Ptemp", Value::row({p.x, p.y, p.x, p.y}));
    startdrag(fig, "gnomara('moveOBJ')", "gnomara('endmoveOBJ')", "fleur");
  } else if (mode == "lift" || mode == "height") {
    setroot("Ptemp", Value(planpointer(fig).y));
    if (mode == "lift")
      startdrag(fig, "gnomara('liftOBJ')", "gnomara('endliftOBJ')", nullptr, "PointerLift");
    else
      startdrag(fig, "gnomara('heightOBJ')", "gnomara('endheightOBJ')", nullptr, "PointerLift");
  } else if (mode == "rotate") {
    const Value c = getappdata1(ho, "centreRotation");
    const Point p = rawpointer(fig);
    const double dx = p.x - c[0], dy = p.y - c[1], r = std::hypot(dx, dy);
    if (r < kTiny) return;
    hg::setappdata(ho, "vref", Value::row({dx / r, dy / r, dx / r, dy / r}));
    startdrag(fig, "gnomara('rotateOBJ')", "gnomara('endrotateOBJ')", nullptr, "PointerRotate");
  }
}

// --- the motion steps ----------------------------------------------------------------------

void vertical(const char* key, double lowest, const char* op) {
  const hg::Handle fig = hg::gcf();
  dragstep(fig, [&] {
    const hg::Handle hs = selected(fig);
    if (std::isnan(hs)) return;
    const double y = planpointer(fig).y;
    const double dz = y - root("Ptemp").scalar();
    const double v = std::max(lowest, appnumber(hs, key) + dz);
    updateselectedobject(hs, op, Value(v), fig);
    setroot("Ptemp", Value(y));
    readout(fig, rt::sprintf("%8.2f [m]", {Value(v)}));
    hg::drawnow();
  });
}

double degrees(double a) {
  return a * 180 / std::numbers::pi;
}

// Signed angle from direction r to direction u, positive counter-clockwise.
double angle(double rx, double ry, double ux, double uy) {
  double a = std::acos(std::clamp(ux * rx + uy * ry, -1.0, 1.0));
  if (rx * uy - ry * ux < 0) a = -a;
  return a;
}

}  // namespace

void shadowcopy(hg::Handle hs, hg::Handle hfig) {
  const hg::Handle ax = planaxes(hfig);
  const std::string kind = getappdata1(hs, "type").str();
  Matrix P;
  if (kind == "Image") {
    const Value x = hg::get(hs, "XData"), y = hg::get(hs, "YData");
    P = Matrix(4, 2);
    const std::size_t order[4] = {0, 2, 3, 1};
    for (std::size_t i = 0; i < 4; ++i) P(i, 0) = x[order[i]], P(i, 1) = y[order[i]];
  } else if (kind == "STL") {
    const Value X = getappdata1(hs, "X"), Y = getappdata1(hs, "Y");
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (std::size_t i = 0; i < X.numel(); ++i) {
      x0 = std::min(x0, X[i]), x1 = std::max(x1, X[i]);
      y0 = std::min(y0, Y[i]), y1 = std::max(y1, Y[i]);
    }
    P = Matrix{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  } else {
    P = Matrix::from_value(getappdata1(hs, "polygone"));
  }
  deletemarks(ax, "shadowcopy");
  const double z = planlevel("HShadowCopy");
  if (kind == "Vpanel" || kind == "Vmesh") {
    hg::line(ax, {{"XData", Value::row(P.col(0))},
                  {"YData", Value::row(P.col(1))},
                  {"ZData", Value::row(std::vector<double>(P.rows, z))},
                  {"Color", "k"},
                  {"Tag", "shadowcopy"},
                  {"HitTest", "off"}});
    return;
  }
  const PlanFace f = planface(P, z);
  hg::patch(ax, {{"Vertices", f.vertices},
                 {"Faces", f.faces},
                 {"FaceColor", "none"},
                 {"EdgeColor", "k"},
                 {"Tag", "shadowcopy"},
                 {"HitTest", "off"}});
}

void modifyobject() {
  const hg::Handle fig = hg::gcf();
  const hg::Handle ho = hg::gcbo();
  if (!hg::ishandle(ho)) return;
  const std::string st = rt::lower(hg::get_string(fig, "SelectionType"));
  if (st != "alt" && islinkedobject(ho) == 1) return;
  if (st == "open") {
    const std::string tag = hg::get_string(ho, "Tag");
    for (const char* k : {"Prism", "STL", "Spanel", "Hmesh", "Vmesh", "Image"})
      if (tag == k) return;
    panelwindows("init");
  } else if (st == "alt") {
    editselectedobject("init");
  } else if (st == "normal" || st == "extend") {
    dragstep(fig, [&] { pressdrag(fig, ho, st == "extend"); });
  }
}

void moveobj() {
  const hg::Handle fig = hg::gcf();
  dragstep(fig, [&] {
    const hg::Handle hs = selected(fig);
    if (std::isnan(hs)) return;
    const Point p = planpointer(fig);
    const Value P = root("Ptemp");
    const double x0 = P[2], y0 = P[3];
    setroot("Ptemp", Value::row({p.x, p.y, x0, y0}));
    updateselectedobject(hs, "move", Value::row({p.x - P[0], p.y - P[1]}), fig);
    readout(fig, rt::sprintf("%8.2f %8.2f [m]", {Value(p.x - x0), Value(p.y - y0)}));
    hg::drawnow();
  });
}

void liftobj() {
  vertical("altitude", 0, "lift");
}

void heightobj() {
  vertical("height", 0.01, "height");
}

void rotateobj() {
  const hg::Handle fig = hg::gcf();
  dragstep(fig, [&] {
    const hg::Handle hs = selected(fig);
    if (std::isnan(hs)) return;
    const Point p = rawpointer(fig);
    const Value C = getappdata1(hs, "centreRotation");
    const Value R = getappdata1(hs, "vref");
    const double dx = p.x - C[0], dy = p.y - C[1], r = std::hypot(dx, dy);
    if (r < kTiny) return;
    const double whole = rt::num::round(degrees(angle(R[0], R[1], dx / r, dy / r)));
    const double a = whole * std::numbers::pi / 180;
    const double c = std::cos(a), s = std::sin(a);
    const double wx = -R[1] * s + R[0] * c, wy = R[0] * s + R[1] * c;
    turnobject(hs, whole, fig);
    hg::setappdata(hs, "vref", Value::row({wx, wy, R[2], R[3]}));
    // Half a turn reads 180 whichever side the rounding of the directions puts it on.
    double total = rt::num::round(degrees(angle(R[2], R[3], wx, wy)));
    if (total == -180) total = 180;
    readout(fig, rt::sprintf("%6.1f °", {Value(total)}));
    hg::drawnow();
  });
}

void endmoveobj() {
  const hg::Handle fig = hg::gcf();
  dragstep(fig, [&] {
    const hg::Handle hs = selected(fig);
    if (std::isnan(hs)) return;
    shadowcopy(hs, fig);
    if (getappdata1(hs, "type").str() == "Group") {
      edit_services().updateshadows(fig);
      edit_services().updatemasks(fig, "exact", NAN);
    }
  });
}

void endrotateobj() {
  const hg::Handle fig = hg::gcf();
  dragstep(fig, [&] {
    const hg::Handle hs = selected(fig);
    if (std::isnan(hs)) return;
    hg::rmappdata(hs, "vref");
    shadowcopy(hs, fig);
  });
}

void endliftobj() {
  hg::drawnow();
}

void endheightobj() {
  hg::drawnow();
}

std::array<std::vector<double>, 2> sidemiddles(const Matrix& P, std::size_t n) {
  std::array<std::vector<double>, 2> m;
  for (std::size_t k = 0; k < n && n <= P.rows; ++k) {
    const std::size_t k2 = k + 1 < n ? k + 1 : 0;
    m[0].push_back((P(k, 0) + P(k2, 0)) / 2);
    m[1].push_back((P(k, 1) + P(k2, 1)) / 2);
  }
  return m;
}

void grabcontrolpoint(hg::Handle marker) {
  const std::vector<double> xs = hg::get(marker, "XData").to_doubles();
  const std::vector<double> ys = hg::get(marker, "YData").to_doubles();
  if (xs.empty() || xs.size() != ys.size()) return;
  std::size_t k = 0;
  if (xs.size() > 1) {
    const Point p = rawpointer(hg::ancestor_figure(marker));
    double best = INFINITY;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const double d = std::hypot(xs[i] - p.x, ys[i] - p.y);
      if (d < best) best = d, k = i;
    }
    hg::set(marker, "UserData", static_cast<double>(k + 1));
  }
  setroot("Ptemp", Value::row({xs[k], ys[k]}));
}

namespace {
// Puts the point pressed of a control-point marker at (x, y): its only point, or the one its
// UserData names among many.
void placecontrolpoint(hg::Handle marker, double x, double y) {
  std::vector<double> xs = hg::get(marker, "XData").to_doubles();
  std::vector<double> ys = hg::get(marker, "YData").to_doubles();
  if (xs.size() <= 1) {
    hg::set(marker, {{"XData", x}, {"YData", y}});
    return;
  }
  const auto k = static_cast<std::size_t>(hg::get_double(marker, "UserData")) - 1;
  if (k >= xs.size() || k >= ys.size()) return;
  xs[k] = x, ys[k] = y;
  hg::set(marker, {{"XData", Value::row(xs)}, {"YData", Value::row(ys)}});
}
}  // namespace

void movecp() {
  const hg::Handle fig = hg::gcf();
  dragstep(fig, [&] {
    const hg::Handle hs = selected(fig);
    if (std::isnan(hs)) return;
    const Point p = planpointer(fig);
    const hg::Handle marker = hg::gco();
    placecontrolpoint(marker, p.x, p.y);
    const auto k = static_cast<std::size_t>(hg::get_double(marker, "UserData")) - 1;
    Matrix P = Matrix::from_value(getappdata1(hs, "polygone"));
    const std::size_t n = P.rows, k2 = k + 1 < n ? k + 1 : 0;
    const std::string mode = getappdata1(hs, "mode").str();
    const std::string kind = hg::get_string(hs, "Tag");
    if (mode == "draw") {
      P(k, 0) = p.x, P(k, 1) = p.y;
      readout(fig, rt::sprintf("%8.2f %8.2f [m]", {Value(p.x - appnumber(fig, "Xorigin")),
                                                   Value(p.y - appnumber(fig, "Yorigin"))}));
    } else if (mode == "resize" && (kind == "Vpanel" || kind == "Vmesh")) {
      // The end slides along the segment's line. Ends that coincide give no line: the step
      // is refused and the outline kept. So is a step whose new end lands on the other end,
      // within rounding (no wall, no direction for the next step): the wall and its marker
      // stay as they were at the last good step.
      const double fx = P(k2, 0), fy = P(k2, 1);
      const double len = std::hypot(P(k, 0) - fx, P(k, 1) - fy);
      const double ex = (P(k, 0) - fx) / len, ey = (P(k, 1) - fy) / len;
      const double s = (p.x - fx) * ex + (p.y - fy) * ey;
      const double nx = fx + s * ex, ny = fy + s * ey;
      const bool refused = !(len > kRounding) || !(std::hypot(nx - fx, ny - fy) > kRounding);
      if (!refused) P(k, 0) = nx, P(k, 1) = ny;
      placecontrolpoint(marker, P(k, 0), P(k, 1));
      if (refused) return;
      readout(fig, rt::sprintf("%8.2f [m]", {Value(s)}));
    } else if (mode == "resize") {
      // The edge moves parallel to itself through the pointer; an edge whose ends coincide
      // has no direction and stays.
      const double ax = P(k, 0), ay = P(k, 1), bx = P(k2, 0), by = P(k2, 1);
      const double len = std::hypot(bx - ax, by - ay);
      if (!(len > 0)) return;
      const double mx = (by - ay) / len, my = -(bx - ax) / len;
      const double dist = mx * (p.x - ax) + my * (p.y - ay);
      P(k, 0) = ax + dist * mx, P(k, 1) = ay + dist * my;
      P(k2, 0) = bx + dist * mx, P(k2, 1) = by + dist * my;
      const Value start = root("Ptemp");
      readout(fig, rt::sprintf("%8.2f [m]",
                               {Value(std::abs(mx * (start[0] - p.x) + my * (start[1] - p.y)))}));
    } else {
      return;
    }
    updateselectedobject(hs, "drawresize", P.to_value(), fig);
    hg::drawnow();
  });
}

void endmovecp() {
  const hg::Handle fig = hg::gcf();
  dragstep(fig, [&] {
    const hg::Handle hs = selected(fig);
    if (std::isnan(hs)) return;
    const std::string kind = hg::get_string(hs, "Tag");
    if (getappdata1(hs, "mode").str() == "resize" && kind != "Vpanel" && kind != "Vmesh") {
      const Matrix Q = Matrix::from_value(hg::get(hs, "Vertices"));
      const std::vector<hg::Handle> cps = taggedchildren(planaxes(fig), "controlpoints");
      // One marker holding every side's point, or a marker per side.
      const std::size_t points = cps.size() == 1 ? hg::get(cps[0], "XData").numel() : 0;
      if (points > 1) {
        const auto m = sidemiddles(Q, points);
        if (!m[0].empty()) hg::set(cps[0], {{"XData", Value::row(m[0])}, {"YData", Value::row(m[1])}});
      }
      const std::size_t n = cps.size();
      for (const hg::Handle c : points > 1 ? std::vector<hg::Handle>{} : cps) {
        const auto k = static_cast<std::size_t>(hg::get_double(c, "UserData")) - 1;
        if (k >= n || n > Q.rows) continue;
        const std::size_t k2 = k + 1 < n ? k + 1 : 0;
        hg::set(c, {{"XData", (Q(k, 0) + Q(k2, 0)) / 2}, {"YData", (Q(k, 1) + Q(k2, 1)) / 2}});
      }
    }
    shadowcopy(hs, fig);
    hg::drawnow();
  });
}

}  // namespace gn
