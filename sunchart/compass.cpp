/*
 * Draws the compass of the plan axes and keeps its stored record in step with the view. Creation
 * makes three tagged objects with placeholder points and leaves the real drawing to the update,
 * which finds them again by tag. The update reads style, latitude, North angle and record from the
 * window's keys, brings centre and radius into the axes limits, computes the outlines around that
 * centre, turns needle and diagram to North, and writes the placed values back.
 */
#include "sunchart/compass.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "solar/chartgeometry.hpp"
#include "solar/hourline.hpp"
#include "sunchart/sunpaths.hpp"
#include "sunchart/windowkeys.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"

namespace gn {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Layer of the compass in the plan, above objects, shadows and grid ("Hboussole").
constexpr double kCompassLevel = 900;
// Indexed by the k of compasspart(): ring, needle, diagram.
constexpr const char* kTags[] = {"compass1", "compass2", "compass3"};

// Gives NaN when the part does not exist; UpdateCompass() tests each handle with ishandle() before
// using it, so a missing part is skipped.
hg::Handle compasspart(hg::Handle ha, int k) {
  const std::vector<hg::Handle> hs = hg::findall(ha, {{"Tag", kTags[k]}, {"Parent", ha}});
  return hs.empty() ? std::nan("") : hs.front();
}

// The leading NaN breaks the line, so that a piece is not joined to the one before it.
void append(ChartPolyline& p, const std::vector<double>& x, const std::vector<double>& y) {
  p.x.push_back(kNaN);
  p.y.push_back(kNaN);
  p.x.insert(p.x.end(), x.begin(), x.end());
  p.y.insert(p.y.end(), y.begin(), y.end());
}

// Turns the points clockwise (seen from above) by N degrees about (x, y).
void turn(std::vector<double>& px, std::vector<double>& py, double x, double y, double N) {
  const double c = std::cos(N * kDeg), s = std::sin(N * kDeg);
  for (std::size_t i = 0; i < px.size(); ++i) {
    // Both offsets are taken before either coordinate is overwritten. With N = 90 a point at (x, y
    // + R) has dx = 0 and dy = R and lands on (x + R, y): North points to +x.
    const double dx = px[i] - x, dy = py[i] - y;
    px[i] = x + dx * c + dy * s;
    py[i] = y - dx * s + dy * c;
  }
}

rt::Value col(const std::vector<double>& v) {
  return rt::Value::column(v);
}

// The three coordinate lists go in with one call, so they change length together; z is repeated
// for each point.
void setxyz(hg::Handle h, const std::vector<double>& x, const std::vector<double>& y, double z) {
  hg::set(h,
          {{"XData", col(x)}, {"YData", col(y)}, {"ZData", col(std::vector<double>(x.size(), z))}});
}

void CreateCompass(hg::Handle hfig);
void UpdateCompass(hg::Handle hfig);

void CreateCompass(hg::Handle hfig) {
  const hg::Handle ha = getappdata1(hfig, "axes2D").scalar();
  // Old parts go first: compasspart() takes the first match for a tag, and a leftover could be
  // updated in place of the new object.
  for (int k = 0; k < 3; ++k)
    hg::delete_objects(hg::findall(ha, {{"Tag", kTags[k]}, {"Parent", ha}}));
  const rt::Value one = rt::Value(1.0);
  const hg::PropList point{{"XData", one}, {"YData", one}, {"ZData", one}};
  hg::PropList ring = point, needle = point, diagram = point;
  ring.insert(ring.end(), {{"FaceColor", "none"},
                           {"EdgeColor", "k"},
                           {"ButtonDownFcn", "gnomara('preparemoveCO')"},
                           {"Tag", "compass1"}});
  needle.insert(needle.end(), {{"FaceColor", "k"},
                               {"EdgeColor", "k"},
                               {"ButtonDownFcn", "gnomara('preparemoveCO')"},
                               {"Tag", "compass2"}});
  // HitTest is off so that the diagram does not catch the clicks meant for the ring and needle,
  // which start the move.
  diagram.insert(diagram.end(), {{"Color", "k"}, {"HitTest", "off"}, {"Tag", "compass3"}});
  hg::patch(ha, ring);
  hg::patch(ha, needle);
  hg::line(ha, diagram);
  UpdateCompass(hfig);
}

void UpdateCompass(hg::Handle hfig) {
  const hg::Handle ha = getappdata1(hfig, "axes2D").scalar();
  const hg::Handle h1 = compasspart(ha, 0), h2 = compasspart(ha, 1), h3 = compasspart(ha, 2);
  std::vector<hg::Handle> parts;
  for (hg::Handle h : {h1, h2, h3})
    if (hg::ishandle(h)) parts.push_back(h);

  int style = static_cast<int>(chart::keynumber(hfig, "CompassStyle"));
  // The override is local: the CompassStyle key keeps its value, and style 2 comes back with the
  // stereographic projection.
  if (chart::keytext(hfig, "ProjectionType") != "stereography") style = 1;
  const double alpha = chart::keynumber(hfig, "Latitude");
  const double N = chart::keynumber(hfig, "NorthAngle");
  rt::Value record = getappdata1(hfig, "Compass");
  // Elements 0 to 2 (centre and radius) and 5 (visibility) are read below, so a shorter record is
  // refused first.
  if (record.numel() < 6) throw rt::RuntimeError("The compass record needs six numbers.");

  // Returns before the placement, so the record of a hidden compass stays as it was, even with a
  // centre outside the plan.
  if (record[5] == 0) {
    chart::setall(parts, "Visible", "off");
    return;
  }
  chart::setall(parts, "Visible", "on");

  const rt::Value xl = hg::get(ha, "XLim"), yl = hg::get(ha, "YLim");
  const CompassPlace c =
      placecompass({record[0], record[1], record[2]}, xl[0], xl[1], yl[0], yl[1]);
  const double H = kCompassLevel;

  if (hg::ishandle(h1)) {
    std::vector<double> rx, ry;
    // Both 0 and 360 are included: 361 points, the last closing the ring on the first.
    for (int t = 0; t <= 360; ++t) {
      rx.push_back(c.x + c.R * std::cos(t * kDeg));
      ry.push_back(c.y + c.R * std::sin(t * kDeg));
    }
    setxyz(h1, rx, ry, H);
    if (style == 2) hg::set(h1, "FaceColor", "none");
  }
  if (hg::ishandle(h2)) {
    std::vector<double> nx, ny;
    if (style == 1) {
      // Half an arrow: centre, a third of the radius to the side, tip. Centre (50, 20) and R = 5
      // give (50, 20), (51.67, 20), (50, 25) before the turn.
      nx = {c.x, c.x + c.R / 3, c.x};
      ny = {c.y, c.y, c.y + c.R};
    } else {
      nx = {c.x + 0.1 * c.R, c.x, c.x - 0.1 * c.R};
      ny = {c.y + 0.75 * c.R, c.y + c.R, c.y + 0.75 * c.R};
    }
    turn(nx, ny, c.x, c.y, N);
    setxyz(h2, nx, ny, H + 10);
  }
  if (hg::ishandle(h3)) {
    if (style == 1) {
      // Emptied rather than deleted, so a later change to style 2 finds the object and only has to
      // fill it.
      hg::set(h3, {{"XData", rt::Value::empty()},
                   {"YData", rt::Value::empty()},
                   {"ZData", rt::Value::empty()}});
    } else {
      ChartPolyline d = stereoTSC(alpha);
      // Scales the unit chart to the ring. The NaN separators stay NaN through this and the turn,
      // so the pieces remain apart.
      for (std::size_t i = 0; i < d.x.size(); ++i) {
        d.x[i] = c.x + c.R * d.x[i];
        d.y[i] = c.y + c.R * d.y[i];
      }
      turn(d.x, d.y, c.x, c.y, N);
      hg::set(h3, {{"XData", rt::Value::row(d.x)},
                   {"YData", rt::Value::row(d.y)},
                   {"ZData", rt::Value::row(std::vector<double>(d.x.size(), H + 10))}});
    }
  }

  // Replaces the black given at creation, and is worked out at each visible update so that it
  // follows BackGroundColor.
  const std::array<double, 3> fg = foregroundcolor(getappdata1(hfig, "BackGroundColor"));
  const rt::Value colour = rt::Value::row({fg[0], fg[1], fg[2]});
  if (hg::ishandle(h1)) hg::set(h1, "EdgeColor", colour);
  if (hg::ishandle(h2)) hg::set(h2, {{"FaceColor", colour}, {"EdgeColor", colour}});
  if (hg::ishandle(h3)) hg::set(h3, "Color", colour);

  // The next update starts from these values: a radius reduced for a small view does not grow back
  // by itself when the limits widen. Elements 3 to 5 are kept.
  record.set(0, c.x);
  record.set(1, c.y);
  record.set(2, c.R);
  hg::setappdata(hfig, "Compass", record);
}

}  // namespace

CompassRadius param_compassradius() {
  return {0.02, 0.08};
}

CompassPlace placecompass(CompassPlace c, double xmin, double xmax, double ymin, double ymax) {
  const double dx = xmax - xmin, dy = ymax - ymin;
  const double dd = std::sqrt(dx * dx + dy * dy);
  // Each coordinate is tested alone, so one that lies inside is kept. Only the centre is held
  // within the limits; the ring around it may reach past them.
  if (c.x < xmin || c.x > xmax) c.x = xmin + 0.85 * dx;
  if (c.y < ymin || c.y > ymax) c.y = ymin + 0.15 * dy;
  const CompassRadius r = param_compassradius();
  c.R = std::clamp(c.R, r.tmin * dd, r.tmax * dd);
  return c;
}

ChartPolyline stereoTSC(double alpha) {
  ChartPolyline p;
  for (double tau : sunpathdeclinations()) {
    // A path with no visible part adds nothing, not even its NaN.
    const PathPoints v = visibledaypath(stereoparallele(tau, alpha));
    if (!v.x.empty()) append(p, v.x, v.y);
  }
  for (double sigma : sunpathhourangles()) {
    const PathPoints v = visiblehourline(stereomeridien(sigma, alpha, 1e6));
    if (!v.x.empty()) append(p, v.x, v.y);
  }
  return p;
}

void compassm(hg::Handle hfig, std::string_view arg) {
  if (arg == "create")
    CreateCompass(hfig);
  else if (arg == "update")
    UpdateCompass(hfig);
}

}  // namespace gn
