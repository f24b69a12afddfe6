/*
 * Recomputes the plan's grid points and axis lines from the figure's stored settings and the
 * current axis limits, so a caller has to run it again after changing either. updategrid clears
 * the grid first, then asks gridcoordinates for the columns and rows and draws their crossings
 * only if both are available. The axis lines depend on the origin, the grid does not.
 */
#include "app/plangrid.hpp"

#include <cmath>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "scene/objectkinds.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"

namespace gn {

namespace {

// Upper limit of the step count in one direction; it bounds both the loop and the number of points
// drawn.
constexpr double kMaxSteps = 100;

hg::Handle field(const rt::Value& handles, const char* tag) {
  return getfield1(handles, tag).scalar();
}

// A read-out of the grid as a list of handles: a plan window's record holds none, and then
// nothing is written.
std::vector<hg::Handle> readout(const rt::Value& handles, const char* tag) {
  return hg::handles_of(getfield1(handles, tag));
}

struct Limits {
  double x1, x2, y1, y2;
};

Limits limits(hg::Handle ax) {
  const rt::Value xl = hg::get(ax, "XLim"), yl = hg::get(ax, "YLim");
  return {xl[0], xl[1], yl[0], yl[1]};
}

}  // namespace

std::string gridspacingtext(double g) {
  if (g < 1) return rt::sprintf("%4.1f [cm]", {rt::Value(g * 100)});
  return rt::sprintf("%5.2f [m]", {rt::Value(g)});
}

std::optional<std::vector<double>> gridcoordinates(double v1, double v2, double g) {
  if (!(g > 0)) return std::nullopt;  // a zero spacing needs infinitely many steps
  // One step more than the span needs, since the start may round to below v1. For 0 to 99 at
  // spacing 1, n is 100 and passes; for 0 to 100 it is 101 and is refused.
  const double n = std::ceil((v2 - v1) / g) + 1;
  // Written as a negated comparison so that a NaN from the limits is refused too, before n is cast
  // to int.
  if (!(n <= kMaxSteps)) return std::nullopt;
  // The nearest multiple may lie up to half a step below v1, so the loop filters both ends. For
  // 0.4 to 2.6 at spacing 1 it starts at 0, which is dropped, and keeps 1 and 2.
  const double v0 = g * std::round(v1 / g);
  std::vector<double> kept;
  for (int k = 0; k <= static_cast<int>(n); ++k) {
    const double v = v0 + k * g;
    if (v >= v1 && v <= v2) kept.push_back(v);
  }
  return kept;
}

void updategrid(hg::Handle hfig) {
  const double g = getappdata1(hfig, "GridSize").scalar();
  const hg::Handle ax = getappdata1(hfig, "axes2D").scalar();
  const rt::Value handles = getappdata1(hfig, "handles");
  const hg::Handle grille = field(handles, "grille");
  const std::vector<hg::Handle> state = readout(handles, "grid");
  // Emptied and hidden before any early return, so that no points of an earlier view or spacing
  // remain.
  hg::set(
      grille,
      {{"XData", rt::Value()}, {"YData", rt::Value()}, {"ZData", rt::Value()}, {"Visible", "off"}});
  // A negative spacing means the grid is off, and the spacing text stays as it was. Zero passes
  // this test and ends as "ON*" below.
  if (g < 0) {
    hg::set(state, "String", "OFF");
    return;
  }
  hg::set(state, "String", "ON");
  hg::set(readout(handles, "gridS"), "String", gridspacingtext(g));

  const Limits l = limits(ax);
  const auto xs = gridcoordinates(l.x1, l.x2, g);
  // The rows are worked out only if the columns fit; one direction that is too dense is enough to
  // draw nothing.
  const auto ys = xs ? gridcoordinates(l.y1, l.y2, g) : std::nullopt;
  if (!xs || !ys) {
    hg::set(state, "String", "ON*");
    return;
  }
  // Each column is paired with each row, so x and y have equal length: 3 columns and 3 rows give 9
  // points.
  std::vector<double> x, y;
  for (double xv : *xs)
    for (double yv : *ys) {
      x.push_back(xv);
      y.push_back(yv);
    }
  const double z = getdefaultvalue("Hgrille").scalar();
  const std::array<double, 3> c = foregroundcolor(getappdata1(hfig, "BackGroundColor"));
  hg::set(grille, {{"XData", rt::Value::row(x)},
                   {"YData", rt::Value::row(y)},
                   {"ZData", rt::Value::row(std::vector<double>(x.size(), z))},
                   {"Visible", "on"},
                   {"Color", rt::Value::row({c[0], c[1], c[2]})},
                   {"Marker", getappdata1(hfig, "GridMarker")},
                   {"MarkerSize", getappdata1(hfig, "GridMarkerSize")}});
}

void updategrid() {
  updategrid(hg::gcf());
}

void updatexyaxes(hg::Handle hfig) {
  const rt::Value handles = getappdata1(hfig, "handles");
  const hg::Handle ax = field(handles, "axes2D");
  const double xo = getappdata1(hfig, "Xorigin").scalar();
  const double yo = getappdata1(hfig, "Yorigin").scalar();
  const Limits l = limits(ax);
  const double xm = (l.x1 + l.x2) / 2, ym = (l.y1 + l.y2) / 2;
  const double dx = l.x2 - l.x1, dy = l.y2 - l.y1;
  // One and a half view widths beyond each edge, so a pan does not show their ends at once.
  const hg::Handle xaxis = field(handles, "Xaxis"), yaxis = field(handles, "Yaxis");
  hg::set(xaxis, {{"XData", rt::Value::row({xm - 2 * dx, xm + 2 * dx})},
                  {"YData", rt::Value::row({yo, yo})},
                  {"Visible", "off"}});
  hg::set(yaxis, {{"XData", rt::Value::row({xo, xo})},
                  {"YData", rt::Value::row({ym - 2 * dy, ym + 2 * dy})},
                  {"Visible", "off"}});
  // Both lines were hidden above and are shown again only if the switch is not 0; their positions
  // are updated either way.
  if (getappdata1(hfig, "ViewXYAxes").scalar() != 0) hg::set({xaxis, yaxis}, "Visible", "on");
}

void updatexyaxes() {
  updatexyaxes(hg::gcf());
}

}  // namespace gn
