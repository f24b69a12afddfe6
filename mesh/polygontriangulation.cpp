/*
 * Refines a plan outline and triangulates it with its holes. Refinement walks the sides once,
 * emitting a side's first vertex and then its inner division points, so the turning direction
 * survives. The mesher answers a lone triangle itself and otherwise collects the outline nodes
 * first, because the region mesher works on that node list. The resulting edge table can then be
 * reduced to its frontier rows.
 */
#include "mesh/polygontriangulation.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "mesh/boundaryrecovery.hpp"
#include "mesh/polygonoffset.hpp"
#include "platform/runtime/errors.hpp"

namespace gn {

PlanPolygon checkpolygonar(const std::vector<double>& X, const std::vector<double>& Y,
                           double ratio) {
  if (!(ratio > 0) || !std::isfinite(ratio))
    throw rt::RuntimeError("The aspect ratio of an outline's refinement must be a positive number.");
  const PolygonSides sides = polygonperimeter(X, Y);
  // Lmin is a divisor below, so a nearly null side has to leave here.
  if (sides.Lmin < 1e-6) return {X, Y};
  PlanPolygon out;
  const std::size_t n = X.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    // The cap is applied while the count is still a double, since a tiny ratio gives a quotient
    // too large for size_t.
    const auto m = static_cast<std::size_t>(std::min(
        std::ceil(std::min(sides.Lcot[i] / sides.Lmin, 10.0) / ratio), kMaxSideParts));
    out.x.push_back(X[i]);
    out.y.push_back(Y[i]);
    // Starts at 1 because vertex i is already stored; vertex j is left to the next side.
    for (std::size_t k = 1; k < m; ++k) {
      const double f = static_cast<double>(k) / static_cast<double>(m);
      out.x.push_back(X[i] + f * (X[j] - X[i]));
      out.y.push_back(Y[i] + f * (Y[j] - Y[i]));
    }
  }
  return out;
}

PolygonMesh mesh_meshpolygons(const PlanPolygon& outer, const std::vector<PlanPolygon>& holes) {
  PolygonMesh m;
  if (holes.empty() && outer.size() == 3) {
    m.X = outer.x;
    m.Y = outer.y;
    // The one face turns counter-clockwise like every face the mesher returns.
    const bool clockwise = signedarea2(outer.x, outer.y) < 0;
    m.tri = clockwise ? rt::Matrix({{1, 3, 2}}) : rt::Matrix({{1, 2, 3}});
    // Edge 1-2 belongs to face 1, has no second face and lies opposite node 3. The table is the
    // same for both turning directions.
    m.tabc = rt::Matrix({{1, 2, 1, 0, 3, 0}, {1, 3, 1, 0, 2, 0}, {2, 3, 1, 0, 1, 0}});
    return m;
  }
  outlinenodes(outer, holes, m.X, m.Y);
  meshregion(m.X, m.Y, outer, holes, RecoverySettings{11, false}, m.tri, m.tabc);
  return m;
}

rt::Matrix freeedges(const rt::Matrix& tabc) {
  std::vector<std::size_t> free;
  for (std::size_t r = 0; r < tabc.rows; ++r)
    if (tabc(r, 3) == 0) free.push_back(r);
  rt::Matrix out(free.size(), 2);
  for (std::size_t j = 0; j < free.size(); ++j)
    for (std::size_t k = 0; k < 2; ++k) out(j, k) = tabc(free[j], k);
  return out;
}

}  // namespace gn
