/*
 * Turns a skyline, rows of azimuth and elevation in degrees, into one filled polygon on a
 * stereographic sun chart and gives it to the patch of the main window. Unusable data ends as an
 * empty polygon, which clears the patch.
 */
#include "settings/skyline.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/graphics.hpp"
#include "scene/skylineoutline.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

constexpr double kDeg = std::numbers::pi / 180;

struct Point {
  double azimuth, radius;  // radians, chart radius
};

// The horizon (elevation 0) lies at radius 1 and the zenith (90 degrees) at 0.
double stereoradius(double elevation) {
  return std::cos(elevation) / (1 + std::sin(elevation));
}

}  // namespace

SkylinePolygon skylinepolygon(const rt::Matrix& P) {
  std::vector<Point> pts;
  // Beyond the bound a model file is refused with: no polygon, never millions of points.
  const double outline = skylineoutlinepoints(P);
  if (P.rows >= 2 && P.cols >= 2 && outline <= kSkylineMaxPoints) {
    pts.reserve(static_cast<std::size_t>(outline) + 361);
    for (std::size_t k = 0; k + 1 < P.rows; ++k) {
      const double a1 = P(k, 0), h1 = P(k, 1);
      const double da = P(k + 1, 0) - a1, dh = P(k + 1, 1) - h1;
      const double m = skylinesteps(a1, P(k + 1, 0));
      if (m < 0) continue;
      for (double j = 0; j <= m; ++j) {
        const double t = j / m;
        pts.push_back({(a1 + t * da) * kDeg, stereoradius((h1 + t * dh) * kDeg)});
      }
    }
    // Closes the shape along the horizon, back from 360 to 0 degrees: the 361 points reserved
    // above.
    for (int a = 360; a >= 0; --a) pts.push_back({a * kDeg, 1});
  }
  SkylinePolygon out{rt::Matrix(pts.empty() ? 0 : 1, pts.size()), rt::Matrix(pts.size(), 3)};
  for (std::size_t i = 0; i < pts.size(); ++i) {
    // Azimuth runs clockwise from the top: 0 gives the point (0, r) and 90 degrees gives (r, 0).
    const double T = 2 * std::numbers::pi - pts[i].azimuth + std::numbers::pi / 2;
    out.faces(0, i) = static_cast<double>(i + 1);
    out.vertices(i, 0) = pts[i].radius * std::cos(T);
    out.vertices(i, 1) = pts[i].radius * std::sin(T);
    out.vertices(i, 2) = kSkylineDepth;
  }
  return out;
}

namespace {
// The skyline patch of hfig set to the polygon of P (none for fewer than two rows).
void drawskyline(hg::Handle hfig, const rt::Matrix& P) {
  const SkylinePolygon poly = skylinepolygon(P);
  hg::set(handleof(hfig, "maskSL"),
          {{"Faces", poly.faces.to_value()}, {"Vertices", poly.vertices.to_value()}});
}
}  // namespace

void updateskyline(hg::Handle hfig) {
  const rt::Value sl = hg::getappdata(hfig, "Skyline");
  rt::Matrix P;
  if (sl.is_numeric() && sl.ndims() == 2 && sl.cols() == 2) P = rt::Matrix::from_value(sl);
  // One value that is not finite discards the whole skyline.
  if (std::any_of(P.data.begin(), P.data.end(), [](double v) { return !std::isfinite(v); }))
    P = rt::Matrix();
  drawskyline(hfig, P);
}

rt::Value initialskyline() {
  // Stored column by column: azimuths first, then elevations, so the first point is 0 and 20
  // degrees.
  return rt::Value::matrix(5, 2, {0, 90, 180, 270, 360, 20, 50, 35, 60, 20});
}

void showopenedskyline(hg::Handle hfig) {
  if (hg::getappdata(hfig, "Skyline") == initialskyline())
    drawskyline(hfig, rt::Matrix());  // none, as in a new window
  else
    updateskyline(hfig);
}

}  // namespace gn
