/*
 * Reduces a triangulated surface to its outline in plan. The faces only supply a total plan area,
 * which is weighed against the diagonal of the vertices' 3D box to choose between two results.
 * Normally that is the convex hull of the plan points; for a surface seen edge on it is a thin
 * band around the line through two of them. Both are built from every vertex, whether or not a
 * face uses it.
 */
#include "mesh/planoutline.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "mesh/trianglegeometry.hpp"
#include "platform/runtime/num.hpp"

namespace gn {

PlanOutline frontieresxy(const rt::Matrix& faces, const rt::Matrix& vertices) {
  const std::vector<double> X = vertices.col(0), Y = vertices.col(1), Z = vertices.col(2);
  PlanOutline out;
  if (X.empty()) return out;
  auto extent = [](const std::vector<double>& v) {
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
  };
  const double dx = extent(X), dy = extent(Y), dz = extent(Z);
  const double dd = std::sqrt(dx * dx + dy * dy + dz * dz);
  double a = 0;
  for (double s : mesh_areafaces(faces, X, Y)) a += s;

  // The negated test also sends a NaN area, and vertices that all coincide (0 < 0 is false), to
  // the hull.
  if (!(a < 1e-6 * dd)) {
    for (std::size_t k : rt::convhull(X, Y)) {
      // The hull indices are 1-based.
      out.Xfr.push_back(X[k - 1]);
      out.Yfr.push_back(Y[k - 1]);
    }
    return out;
  }

  // A vertical surface: a rectangle along its plan line.
  std::vector<std::pair<double, double>> pts;
  for (std::size_t i = 0; i < X.size(); ++i) pts.emplace_back(X[i], Y[i]);
  std::sort(pts.begin(), pts.end());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  auto r2 = [](const std::pair<double, double>& p) {
    return p.first * p.first + p.second * p.second;
  };
  const auto byR2 = [&](const auto& p, const auto& q) { return r2(p) < r2(q); };
  // P1 need not be an end of the line: when the origin projects between the points, some lie
  // behind P1 and tmin below goes negative.
  auto p1 = *std::min_element(pts.begin(), pts.end(), byR2);
  auto p2 = *std::max_element(pts.begin(), pts.end(), byR2);
  if (p1 == p2) {
    // Every plan point at the same distance from the origin: any other point of the tie gives
    // the same line, and the farthest from P1 gives a well-defined direction.
    auto d2 = [&](const auto& p) {
      return (p.first - p1.first) * (p.first - p1.first) +
             (p.second - p1.second) * (p.second - p1.second);
    };
    p2 = *std::max_element(pts.begin(), pts.end(),
                           [&](const auto& p, const auto& q) { return d2(p) < d2(q); });
  }
  const double lx = p2.first - p1.first, ly = p2.second - p1.second;
  const double len = std::hypot(lx, ly);
  const double vx = lx / len, vy = ly / len;
  double tmin = 0, tmax = 0;
  bool first = true;
  for (const auto& p : pts) {
    const double t = (p.first - p1.first) * vx + (p.second - p1.second) * vy;
    if (first || t < tmin) tmin = t;
    if (first || t > tmax) tmax = t;
    first = false;
  }
  const double ax = p1.first + tmin * vx, ay = p1.second + tmin * vy;
  const double bx = p1.first + tmax * vx, by = p1.second + tmax * vy;
  const double H = (tmax - tmin) / 80;
  const double nx = -vy, ny = vx;
  // These corners run clockwise, unlike the hull.
  out.Xfr = {ax + H * nx, bx + H * nx, bx - H * nx, ax - H * nx};
  out.Yfr = {ay + H * ny, by + H * ny, by - H * ny, ay - H * ny};
  return out;
}

}  // namespace gn
