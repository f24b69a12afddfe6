#include "mesh/measuringmeshes.hpp"

#include <cmath>
#include <cstddef>

#include "mesh/polygonmesher.hpp"
#include "mesh/polygonoffset.hpp"
#include "mesh/quadmesh.hpp"
#include "mesh/verticalpanel.hpp"
#include "platform/runtime/errors.hpp"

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
  const PlanPolygon wall =
      shrinkpolygon(retrait, {0, w.L, w.L, 0}, {al, al, al + hp, al + hp}).poly;
  const PolygonMesh flat = mesh_meshpolygons2(msize, wall, moved);

  VSurfaceMesh m;
  const std::size_t n = flat.X.size();
  m.X.resize(n);
  m.Y.resize(n);
  m.Z = flat.Y;
  for (std::size_t i = 0; i < n; ++i) {
    m.X[i] = w.x1 + flat.X[i] * w.c;
    m.Y[i] = w.y1 + flat.X[i] * w.s;
  }
  m.tri = flat.tri;
  std::vector<std::size_t> free;
  for (std::size_t r = 0; r < flat.tabc.rows; ++r)
    if (flat.tabc(r, 3) == 0) free.push_back(r);
  m.tabc = rt::Matrix(free.size(), 2);
  for (std::size_t j = 0; j < free.size(); ++j)
    for (std::size_t k = 0; k < 2; ++k) m.tabc(j, k) = flat.tabc(free[j], k);
  return m;
}

SPanelMesh meshspanel(std::array<double, 2> P0, double W, double H, double al, double msize,
                      double retrait, double alpha, double phi) {
  checkelementsize(msize);
  const double nx = std::ceil(W / msize), ny = std::ceil(H / msize);
  if (!(nx >= 1) || !(ny >= 1)) throw rt::RuntimeError("object of zero extent");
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
    const double a = -W / 2 + retrait + (W - 2 * retrait) * g.X[i];
    const double b = retrait + (H - 2 * retrait) * g.Y[i];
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
