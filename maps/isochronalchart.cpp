/*
 * Draws the fixed background of a chart of solar hour against day. drawisochronal sets the day
 * axis, adds the grid, then steps through sun heights from 0 to 80 degrees. For each one
 * heightline computes just the morning of the rising half-year; the rest of the chart comes from
 * mirroring that curve about noon and about a solstice. The horizon, at height 0, also goes to
 * nightzones, which closes it into filled outlines. The shift dyc, 0 or 182.5 days, has to be the
 * same for axis, grid, mirrored lines and night, or they no longer line up.
 */
#include "maps/isochronalchart.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "solar/daynumbering.hpp"
#include "ui/appdata.hpp"

namespace gn {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
// Depths, front to back: labels, grid, sun-height lines, night.
constexpr double kNightZ = 10, kHeightZ = 20, kGridZ = 30, kLabelZ = 50;

const char* onoff(bool b) {
  return b ? "on" : "off";
}

bool flag(const rt::Value& prop, const char* name) {
  const rt::Value& v = getfield1(prop, name);
  // An empty value counts as off, and is tested first so that scalar() is not asked of it.
  return !v.isempty() && v.scalar() != 0;
}

rt::Value zrow(std::size_t n, double z) {
  return rt::Value::row(std::vector<double>(n, z));
}

void chartline(hg::Handle ha, const std::vector<double>& x, const std::vector<double>& y, double z,
               const char* style, const char* tag, bool visible) {
  hg::line(ha, {{"XData", rt::Value::row(x)},
                {"YData", rt::Value::row(y)},
                {"ZData", zrow(x.size(), z)},
                {"LineStyle", style},
                {"Color", "k"},
                {"HitTest", "off"},
                {"Visible", onoff(visible)},
                {"Tag", tag}});
}

// asin with arguments beyond +-1 taken as +-1 (the real part).
double asinreal(double v) {
  return std::asin(std::clamp(v, -1.0, 1.0));
}

// The horizon or a circle of sun height p (degrees) between the tropics, as morning hours
// and days of the rising half-year. Empty when fewer than two samples lie between them.
struct HeightLine {
  std::vector<double> hour, day;
};
HeightLine heightline(double p, double alpha) {
  const double sp = std::sin(p * kDeg), cp = std::cos(p * kDeg);
  const double sa = std::sin(alpha * kDeg), ca = std::cos(alpha * kDeg);
  std::vector<double> sd, H;
  // t covers half of the circle in 1801 samples, 0.1 degree apart. sd, the sine of the
  // declination, rises with t while cp * ca is positive, so two end indices are enough to cut out
  // the band between the tropics.
  for (int k = 0; k <= 1800; ++k) {
    const double t = (-90 + 0.1 * k) * kDeg;
    sd.push_back(sp * sa + cp * ca * std::sin(t));
    // C1 and C2 are the cosine and sine of the hour angle with a common factor that atan2 ignores.
    // C2 is not positive here, so H stays within -pi..0, the morning.
    const double C1 = sp * ca - cp * sa * std::sin(t), C2 = -cp * std::cos(t);
    H.push_back(std::atan2(C2, C1));
  }
  const double hmax = std::sin(23.5 * kDeg), hmin = -hmax;
  const auto inband =
      std::count_if(sd.begin(), sd.end(), [&](double s) { return hmin <= s && s <= hmax; });
  // At latitude 45 the circle of height 70 starts at declination 70 - 45 = 25, already above 23.5,
  // so no sample is in the band.
  if (inband < 2) return {};
  std::size_t first = 0, last = sd.size() - 1;
  for (std::size_t i = 0; i < sd.size(); ++i)
    if (sd[i] < hmin) first = i;
  for (std::size_t i = sd.size(); i-- > 0;)
    if (sd[i] > hmax) last = i;
  // The samples just outside the band are kept and moved onto the tropics, so that a cut line ends
  // exactly on days 182.5 and 365.
  if (sd[first] < hmin) sd[first] = hmin;
  if (sd[last] > hmax) sd[last] = hmax;
  HeightLine l;
  for (std::size_t i = first; i <= last; ++i) {
    const double delta = asinreal(sd[i]) / kDeg;
    l.hour.push_back(12 + H[i] * 12 / kPi);
    // Declination -23.5 gives 273.75 - 91.25 = 182.5, 0 gives 273.75 and 23.5 gives 365. Rounding
    // can push the quotient slightly past 1, hence asinreal.
    l.day.push_back(273.75 + 365 / (2 * kPi) * asinreal(delta / 23.5));
  }
  return l;
}

std::vector<double> mirrored(const std::vector<double>& v, double about) {
  std::vector<double> m(v.size());
  std::transform(v.begin(), v.end(), m.begin(), [&](double y) { return about - y; });
  return m;
}

// The line, the other half-year, the afternoon and the afternoon of the other half-year.
void fourlines(hg::Handle ha, const HeightLine& l, double dyc, const char* tag, bool visible) {
  // With dyc 0, day 300 mirrors to 65; with dyc 182.5 it mirrors to 430, inside the shifted axis.
  const std::vector<double> pm = mirrored(l.hour, 24), other = mirrored(l.day, 2 * dyc + 365);
  chartline(ha, l.hour, l.day, kHeightZ, "-", tag, visible);
  chartline(ha, l.hour, other, kHeightZ, "-", tag, visible);
  chartline(ha, pm, l.day, kHeightZ, "-", tag, visible);
  chartline(ha, pm, other, kHeightZ, "-", tag, visible);
}

// The label near the middle of the morning line, turned along it as on a chart whose 24
// hours and 365 days have equal length.
void heightlabel(hg::Handle ha, const HeightLine& l, double p, bool visible) {
  const std::size_t nn = l.hour.size();
  const std::size_t nm =
      std::max<std::size_t>(2, static_cast<std::size_t>(rt::num::round(nn / 2.0)));
  const double x1 = l.hour[nm - 1], y1 = l.day[nm - 1], x2 = l.hour[nm - 2], y2 = l.day[nm - 2];
  double dx = x2 - x1, dy = (y2 - y1) * 24 / 365;
  // Turning the direction to point right keeps the angle within -90..90 degrees, so the label is
  // not upside down.
  if (dx < 0) {
    dx = -dx;
    dy = -dy;
  }
  double angle = std::acos(dx / std::sqrt(dx * dx + dy * dy));
  if (dy < 0) angle = -angle;
  hg::text(ha, {{"Position", rt::Value::row({(x1 + x2) / 2, (y1 + y2) / 2, kLabelZ})},
                {"Units", "data"},
                {"String", rt::sprintf("%i°", {p})},
                {"Rotation", angle / kDeg},
                {"HorizontalAlignment", "center"},
                {"VerticalAlignment", "bottom"},
                {"FontName", "arial"},
                {"FontSize", 8},
                {"HitTest", "off"},
                {"Visible", onoff(visible)},
                {"Tag", "sunheight"}});
}

// Closes the morning horizon along the edge where it is night, then fills that outline and its
// three mirror images. The closing points depend on the order in which heightline delivers the
// curve.
void nightzones(hg::Handle ha, HeightLine l, double alpha, double dyc, const rt::Value& colour) {
  std::vector<double> X = l.hour, Y = l.day;
  auto close = [&](std::initializer_list<double> xs, std::initializer_list<double> ys) {
    X.insert(X.end(), xs);
    Y.insert(Y.end(), ys);
  };
  if (alpha >= 66.5) {
    close({0, 12}, {182.5, 182.5});
  } else if (alpha <= -66.5) {
    close({12, 0}, {365, 365});
  } else if (std::abs(alpha) <= 0.01) {
    // On the equator the horizon is a vertical line at hour 6, which encloses nothing; a rectangle
    // from 6 back to -18 replaces it, and its mirror image spans 18 to 42.
    const double top = *std::max_element(l.hour.begin(), l.hour.end());
    X = {top, top - 24, top - 24, top};
    Y = {-100, -100, 400, 400};
  } else {
    Y.front() = 182.5;
    Y.back() = 365;
    close({0, 0}, {365, 182.5});
  }
  const std::vector<double> Xpm = mirrored(X, 24), Yother = mirrored(Y, 2 * dyc + 365);
  std::vector<double> face(X.size());
  for (std::size_t i = 0; i < face.size(); ++i) face[i] = static_cast<double>(i + 1);
  using Outline = std::pair<const std::vector<double>*, const std::vector<double>*>;
  for (const auto& [x, y] :
       {Outline{&X, &Y}, Outline{&X, &Yother}, Outline{&Xpm, &Y}, Outline{&Xpm, &Yother}}) {
    // The vertex matrix is filled column by column: all x, then all y, then the depth. Face
    // indices count from 1.
    std::vector<double> v(*x);
    v.insert(v.end(), y->begin(), y->end());
    v.insert(v.end(), x->size(), kNightZ);
    hg::patch(ha, {{"Faces", rt::Value::row(face)},
                   {"Vertices", rt::Value::matrix(x->size(), 3, v)},
                   {"FaceColor", colour},
                   {"EdgeColor", "none"},
                   {"HitTest", "off"},
                   {"Tag", "night"}});
  }
}

}  // namespace

void drawisochronal(hg::Handle ha, double alpha, double icut, const rt::Value& prop) {
  const bool grid = flag(prop, "grid"), sunheight = flag(prop, "sunheight");
  const rt::Value nightcolor = getfield1(prop, "nightcolor");

  const MonthTicks ticks = date21(icut);
  const double dyc = icut == 12 ? 182.5 : 0;
  std::vector<double> offsets = ticks.jours;
  for (double& d : offsets) d += dyc;
  hg::set(ha, {{"YTick", rt::Value::row(offsets)},
               {"YTickLabel", rt::Value::cellstr(ticks.st)},
               {"YLim", rt::Value::row({dyc, dyc + 366})}});

  for (int i = 1; i <= 24; ++i)
    chartline(ha, {double(i), double(i)}, {dyc, dyc + 365}, kGridZ, ":", "hourline", grid);
  for (double d : offsets) chartline(ha, {0, 24}, {d, d}, kGridZ, ":", "dateline", grid);

  for (int p = 0; p <= 80; p += 10) {
    const HeightLine l = heightline(p, alpha);
    // heightlabel reads two neighbouring points, so an empty line must not get that far.
    if (l.hour.size() < 2) continue;
    if (p == 0) {
      // The horizon stays whatever the properties say, and bounds the night.
      fourlines(ha, l, dyc, "sunheight0", true);
      nightzones(ha, l, alpha, dyc, nightcolor);
    } else {
      fourlines(ha, l, dyc, "sunheight", sunheight);
      heightlabel(ha, l, p, sunheight);
    }
  }
}

}  // namespace gn
