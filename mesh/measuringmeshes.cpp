/*
 * Builds the meshes that carry results on horizontal areas, walls and solar panels. Areas and
 * walls share one path: the outline is offset by the margin, the holes by its opposite, and the
 * polygon mesher fills what remains; a wall is meshed flat and then stood on its segment. A panel
 * instead maps a unit-square grid into space.
 */
#include "mesh/measuringmeshes.hpp"

#include <cmath>
#include <cstddef>

#include "mesh/polygonmesher.hpp"
#include "mesh/polygonoffset.hpp"
#include "mesh/quadmesh.hpp"
#include "mesh/verticalpanel.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"

namespace gn {

PolygonMesh meshhorizontalpolygons(double msize, const PlanPolygon& outer,
                                   const std::vector<PlanPolygon>& holes, double retrait) {
  if (retrait == 0) return mesh_meshpolygons2(msize, outer, holes);
  std::vector<PlanPolygon> moved;
  for (const PlanPolygon& h : holes) moved.push_back(shrinkpolygon(-retrait, h).poly);
  return mesh_meshpolygons2(msize, shrinkpolygon(retrait, outer).poly, moved);
}

VSurfaceMesh meshvsurface(const rt::Matrix& P, double al, double hp, double msize, double retrait,
                          const std::vector<PlanPolygon>& holes) {
  const WallFrame w = wallframe(P);
  std::vector<PlanPolygon> moved;
  for (const PlanPolygon& h : holes) moved.push_back(shrinkpolygon(-retrait, h).poly);
  // The corners run counter-clockwise in distance and altitude, so a positive retrait shrinks the
  // wall. Length 4, al 2, hp 3 and retrait 0.1 leave 0.1..3.9 by 2.1..4.9.
  const PlanPolygon wall =
      shrinkpolygon(retrait, {0, w.L, w.L, 0}, {al, al, al + hp, al + hp}).poly;
  const PolygonMesh flat = mesh_meshpolygons2(msize, wall, moved);

  return standonwall(flat, w);
}

SPanelMesh meshspanel(std::array<double, 2> P0, double W, double H, double al, double msize,
                      double retrait, double alpha, double phi) {
  // Must come before the divisions by msize.
  checkelementsize(msize);
  const double nx = std::ceil(W / msize), ny = std::ceil(H / msize);
  // Written as negations so that a NaN count is refused too.
  if (!(nx >= 1) || !(ny >= 1)) throw rt::RuntimeError("object of zero extent");
  // The sizes a panel allows give at most 300 by 300 cells without margin; a grid far beyond
  // would take gigabytes, and a side's count would not fit an int.
  constexpr double kMaxCells = 1e6;
  // Compared as doubles, before the casts to int below, which could not hold a huge count.
  if (nx * ny > kMaxCells)
    throw rt::RuntimeError(rt::sprintf(
        "The map mesh of this solar panel would have too many cells (%.0f by %.0f, at most "
        "%.0f): its element size is too small for its size.",
        {rt::Value(nx), rt::Value(ny), rt::Value(kMaxCells)}));
  const QuadGrid g =
      mesh_quadu2({0, 1, 1, 0}, {0, 0, 1, 1}, static_cast<int>(nx), static_cast<int>(ny));
  SPanelMesh m;
  m.trim = mesh_quad2tri(g.faces).tri;
  const std::size_t n = g.X.size();
  m.Xm.resize(n);
  m.Ym.resize(n);
  m.Zm.resize(n);
  const double ca = std::cos(alpha), sa = std::sin(alpha), cp = std::cos(phi), sp = std::sin(phi);
  for (std::size_t i = 0; i < n; ++i) {
    // The cell counts come from the full W and H, so a margin makes the cells smaller, not fewer.
    const double a = -W / 2 + retrait + (W - 2 * retrait) * g.X[i];
    const double b = retrait + (H - 2 * retrait) * g.Y[i];
    // b runs up the slope: b cos(phi) is its plan part, at right angles to alpha, and b sin(phi)
    // its rise.
    m.Xm[i] = P0[0] + a * ca - b * cp * sa;
    m.Ym[i] = P0[1] + a * sa + b * cp * ca;
    m.Zm[i] = al + b * sp;
  }
  return m;
}

rt::Matrix computenormalspanel(const rt::Matrix& tri, const std::vector<double>& X,
                               const std::vector<double>& Y, const std::vector<double>& Z) {
  const auto p = static_cast<std::size_t>(tri(0, 0)) - 1;
  const auto q = static_cast<std::size_t>(tri(0, 1)) - 1;
  const auto r = static_cast<std::size_t>(tri(0, 2)) - 1;
  const double ux = X[q] - X[p], uy = Y[q] - Y[p], uz = Z[q] - Z[p];
  const double vx = X[r] - X[p], vy = Y[r] - Y[p], vz = Z[r] - Z[p];
  const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
  // The first face's corners must not lie in line, as this length is the divisor.
  const double len = std::sqrt(cx * cx + cy * cy + cz * cz);
  rt::Matrix vnor(2, 3);
  for (std::size_t k = 0; k < 2; ++k) {
    vnor(k, 0) = cx / len;
    vnor(k, 1) = cy / len;
    vnor(k, 2) = cz / len;
  }
  return vnor;
}

}  // namespace gn
