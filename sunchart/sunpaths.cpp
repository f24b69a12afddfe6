/*
 * Draws the day paths and hour lines of one latitude into a chart axes and returns their handles
 * by group. stereotrajectoiressolaires first deletes what an earlier call drew, then runs
 * dayparallel over the declinations and hourline over the hour angles, both appending to the same
 * SunPathGroups. Each of these adds the dotted extent before testing visibility, so a path below
 * the horizon still keeps its extent. visibledaypath and visiblehourline only compute points and
 * draw nothing, which lets other charts use them.
 */
#include "sunchart/sunpaths.hpp"

#include <cmath>
#include <numbers>
#include <string>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "solar/chartgeometry.hpp"
#include "solar/chartsubdivision.hpp"
#include "solar/daynumbering.hpp"
#include "solar/hourline.hpp"
#include "solar/planegeometry.hpp"

namespace gn {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
constexpr const char* kTag = "trajectoiresSolaires";

// Unscoped on purpose of use: the values index SunPathGroups directly, so their order must stay
// that of the groups listed in the header.
enum Group { kParallelExtent, kParallel, kDateLabel, kMeridianExtent, kMeridian, kHourLabel };

hg::Handle pathline(hg::Handle hax, const std::vector<double>& x, const std::vector<double>& y,
                    const char* style) {
  return hg::line(hax, {{"XData", rt::Value::row(x)},
                        {"YData", rt::Value::row(y)},
                        {"Color", rt::Value::row({0, 0, 0})},
                        {"LineStyle", style},
                        {"HitTest", "off"},
                        {"Tag", kTag}});
}

hg::Handle pathlabel(hg::Handle hax, double x, double y, const std::string& text,
                     const char* halign) {
  return hg::text(hax, {{"Position", rt::Value::row({x, y, 0})},
                        {"String", text},
                        {"FontName", "arial"},
                        {"FontSize", 8},
                        {"Units", "data"},
                        {"HorizontalAlignment", halign},
                        {"VerticalAlignment", "middle"},
                        {"HitTest", "off"},
                        {"Tag", kTag}});
}

// Points of a circle over the full-circle parameter 90..450 degrees.
void fullcircle(double xc, double yc, double R, std::vector<double>& x, std::vector<double>& y) {
  // Both ends are included: 450 degrees repeats the point at 90, so the 361 points close the
  // circle.
  for (int t = 90; t <= 450; ++t) {
    x.push_back(xc + R * std::cos(t * kDeg));
    y.push_back(yc + R * std::sin(t * kDeg));
  }
}

void dayparallel(double tau, double alpha, hg::Handle hax, SunPathGroups& g) {
  const ParallelImage p = stereoparallele(tau, alpha);
  // The first six characters of the text are the day and month, such as "21-Jun"; the two blanks
  // keep them clear of the path's end.
  const std::string label = "  " + textedateheure(tau, 0).substr(0, 6);
  const PathPoints v = visibledaypath(p);
  // An infinite radius means a straight path. visibledaypath then returns exactly two points, so
  // index 1 below exists and is the right-hand end for a positive half-length.
  if (std::isinf(p.Rc)) {
    g[kParallelExtent].push_back(pathline(hax, {-2, 2}, {p.yc, p.yc}, ":"));
    g[kParallel].push_back(pathline(hax, v.x, v.y, "-"));
    g[kDateLabel].push_back(pathlabel(hax, v.x[1], v.y[1], label, "left"));
    return;
  }
  std::vector<double> ex, ey;
  fullcircle(0, p.yc, p.Rc, ex, ey);
  g[kParallelExtent].push_back(pathline(hax, ex, ey, ":"));
  if (v.x.empty()) return;
  g[kParallel].push_back(pathline(hax, v.x, v.y, "-"));
  // The label goes to the right-hand end of the arc. Angles grow counterclockwise: with the centre
  // above (yc > 0) the visible arc is the lower one and runs left to right, so its last point is
  // wanted; with the centre below it runs right to left, so its first.
  const double xa = p.yc > 0 ? v.x.back() : v.x.front();
  const double ya = p.yc > 0 ? v.y.back() : v.y.front();
  // A path that never sets, or whose end lies against the top or bottom of the horizon,
  // gets no date.
  if (*p.beta2 - *p.beta1 < 2 * kPi && std::abs(ya) < 0.98)
    g[kDateLabel].push_back(pathlabel(hax, xa, ya, label, "left"));
}

void hourline(double sigma, double alpha, hg::Handle hax, SunPathGroups& g) {
  const HourLine m = stereomeridien(sigma, alpha, 1e6);
  // A NaN radius marks an undefined hour line, such as midnight at the equator; it gets no extent
  // either, so group 3 can hold fewer than 24 handles.
  if (std::isnan(m.Rc)) return;
  if (m.is_line()) {
    g[kMeridianExtent].push_back(pathline(hax, m.xc, m.yc, ":"));
  } else {
    std::vector<double> ex, ey;
    fullcircle(m.xc[0], m.yc[0], m.Rc, ex, ey);
    g[kMeridianExtent].push_back(pathline(hax, ex, ey, ":"));
  }
  const PathPoints v = visiblehourline(m);
  if (v.x.size() < 2) return;  // nothing visible, or an arc too short to carry a line
  g[kMeridian].push_back(pathline(hax, v.x, v.y, "-"));
  const ChartPoint t = positiontexteheure(v.x, v.y, m.Rc, alpha, sigma);
  // The sun turns 15 degrees an hour from noon: sigma -45 gives 9, and 180 gives 24 rather than 0.
  g[kHourLabel].push_back(pathlabel(hax, t.x, t.y, rt::num2str(12 + sigma / 15), "center"));
}

}  // namespace

std::vector<double> sunpathdeclinations() {
  std::vector<double> tau;
  // Gives about 23.5, 20.35, 11.75, 0, -11.75, -20.35, -23.5. The middle value is some 1.4e-15 and
  // not exactly 0, so don't compare it with 0.
  for (int k = 0; k <= 6; ++k) tau.push_back(23.5 * std::cos(k * kPi / 6));
  return tau;
}

std::vector<double> sunpathhourangles() {
  std::vector<double> sigma;
  // Starts at -165 because -180 and 180 are the same midnight line, which would otherwise be drawn
  // twice.
  for (int s = -165; s <= 180; s += 15) sigma.push_back(s);
  return sigma;
}

PathPoints visibledaypath(const ParallelImage& p) {
  PathPoints v;
  // For a straight path beta1 is half the chord's length, not an angle. If it is absent the chord
  // shrinks to two equal points, and callers can still index both.
  if (std::isinf(p.Rc)) {
    const double b = p.beta1.value_or(0);
    v.x = {-b, b};
    v.y = {p.yc, p.yc};
    return v;
  }
  if (!p.beta1 || !p.beta2) return v;
  const double db = *p.beta2 - *p.beta1;
  // The number of steps is fixed, so the spacing follows the arc: half a degree for a half circle,
  // one degree for a whole one, whose last point meets the first.
  for (int k = 0; k <= 360; ++k) {
    const double b = *p.beta1 + k * db / 360;
    v.x.push_back(p.Rc * std::cos(b));
    v.y.push_back(p.yc + p.Rc * std::sin(b));
  }
  return v;
}

PathPoints visiblehourline(const HourLine& m) {
  PathPoints v;
  if (std::isnan(m.Rc) || !m.beta1 || !m.beta2) return v;
  // On a straight hour line beta1 and beta2 are fractions of the segment: from y = -2 to 2, a
  // fraction of 0.25 gives y = -1. On an arc they are angles in radians, converted to degrees
  // below.
  if (m.is_line()) {
    const double dx = m.xc[1] - m.xc[0], dy = m.yc[1] - m.yc[0];
    v.x = {m.xc[0] + *m.beta1 * dx, m.xc[0] + *m.beta2 * dx};
    v.y = {m.yc[0] + *m.beta1 * dy, m.yc[0] + *m.beta2 * dy};
    return v;
  }
  CirclePoints c = pointssurcercle(m.xc[0], m.yc[0], m.Rc, *m.beta1 / kDeg, *m.beta2 / kDeg, 0.001);
  v.x = std::move(c.xx);
  v.y = std::move(c.yy);
  return v;
}

SunPathGroups stereotrajectoiressolaires(double alpha, hg::Handle hax) {
  // Deleting comes first, or the new paths would be removed with the old. Handles returned by an
  // earlier call for these axes are dead from here on.
  hg::delete_objects(hg::findall(hax, {{"Tag", kTag}, {"Parent", hax}}));
  SunPathGroups g;
  for (double tau : sunpathdeclinations()) dayparallel(tau, alpha, hax, g);
  for (double sigma : sunpathhourangles()) hourline(sigma, alpha, hax, g);
  return g;
}

}  // namespace gn
