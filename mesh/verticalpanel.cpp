/*
 * Meshes a wall as a flat polygon in its own plane, then places it in plan. The segment first
 * yields an origin, a length and a direction; the rectangle and its openings are meshed with x
 * along the wall and y as altitude, and each point is then moved along that direction. Point order
 * is kept, so the triangle numbers carry over unchanged.
 */
#include "mesh/verticalpanel.hpp"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "mesh/polygontriangulation.hpp"
#include "platform/runtime/errors.hpp"

namespace gn {

WallMesh standonwall(const PolygonMesh& flat, const WallFrame& w) {
  WallMesh m;
  const std::size_t n = flat.X.size();
  m.X.resize(n);
  m.Y.resize(n);
  m.Z = flat.Y;
  for (std::size_t i = 0; i < n; ++i) {
    m.X[i] = w.x1 + flat.X[i] * w.c;
    m.Y[i] = w.y1 + flat.X[i] * w.s;
  }
  m.tri = flat.tri;
  m.tabc = freeedges(flat.tabc);
  return m;
}

WallFrame wallframe(const rt::Matrix& P) {
  WallFrame w;
  w.x1 = P(0, 0);
  w.y1 = P(0, 1);
  const double dx = P(1, 0) - w.x1, dy = P(1, 1) - w.y1;
  w.L = std::sqrt(dx * dx + dy * dy);
  if (!(w.L > 0)) throw rt::RuntimeError("segment of length 0");
  double alpha = std::acos(dx / w.L);
  // acos covers only 0 to pi, so a segment heading towards -y takes the other half turn: direction
  // (0, -1) gives 3 pi / 2, not pi / 2.
  if (dy < 0) alpha = 2 * std::numbers::pi - alpha;
  w.c = std::cos(alpha);
  w.s = std::sin(alpha);
  return w;
}

VPanelMesh meshvpanel(const rt::Matrix& P, double al, double hp, double ratio,
                      const std::vector<PlanPolygon>& windows) {
  const WallFrame w = wallframe(P);
  std::vector<PlanPolygon> holes;
  for (const PlanPolygon& o : windows) {
    PlanPolygon h = o;
    // Openings are measured from the wall's base, but the rectangle below starts at al.
    for (double& z : h.y) z += al;
    holes.push_back(std::move(h));
  }
  const PlanPolygon wall = checkpolygonar({0, w.L, w.L, 0}, {al, al, al + hp, al + hp}, ratio);
  const PolygonMesh flat = mesh_meshpolygons(wall, holes);

  VPanelMesh m;
  static_cast<WallMesh&>(m) = standonwall(flat, w);

  const double x1 = P(0, 0), y1 = P(0, 1), x2 = P(1, 0), y2 = P(1, 1);
  m.Xf = {x1, x2, x2, x1, x1};
  m.Yf = {y1, y2, y2, y1, y1};
  m.Zf = {al, al, al + hp, al + hp, al};
  const double dx = (x2 - x1) / w.L, dy = (y2 - y1) / w.L;
  m.vnor = rt::Matrix(m.tri.rows, 3);
  for (std::size_t f = 0; f < m.tri.rows; ++f) {
    m.vnor(f, 0) = dy;
    m.vnor(f, 1) = -dx;
  }
  return m;
}

}  // namespace gn
