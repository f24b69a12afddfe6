#include "mesh/polygonmesher.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "mesh/boundaryrecovery.hpp"
#include "mesh/pointinpolygon.hpp"
#include "mesh/polygonoffset.hpp"
#include "mesh/quadmesh.hpp"
#include "mesh/triangletables.hpp"
#include "platform/runtime/num.hpp"

namespace gn {
namespace {

bool isparallelogram(const PlanPolygon& p) {
  const std::vector<double> L = polygonperimeter(p.x, p.y).Lcot;
  return std::fabs(L[0] - L[2]) < 1e-6 && std::fabs(L[1] - L[3]) < 1e-6;
}

PolygonMesh structuredmesh(double msize, const PlanPolygon& outer) {
  const std::vector<double> L = polygonperimeter(outer.x, outer.y).Lcot;
  const int ns1 = static_cast<int>(std::ceil(L[0] / msize));
  const int ns2 = static_cast<int>(std::ceil(L[1] / msize));
  QuadGrid g = mesh_quadu2(outer.x, outer.y, ns1, ns2);
  PolygonMesh m;
  m.X = std::move(g.X);
  m.Y = std::move(g.Y);
  m.tri = mesh_quad2tri(g.faces).tri;
  m.tabc = mesh_edgetabletri(m.tri);
  return m;
}

// Grid points msize apart over the outer polygon's bounds, in grid order (x, then y),
// kept inside the outer polygon drawn in by msize/3 and outside the holes pushed out.
// The direction of each offset follows the polygon's turning: a clockwise outline pushed
// outwards would keep grid points on its sides, twins of its boundary points, and the
// boundary could then not be restored.
void appendinsidegrid(double msize, const PlanPolygon& outer, const std::vector<PlanPolygon>& holes,
                      std::vector<double>& X, std::vector<double>& Y) {
  const auto [xmin, xmax] = std::minmax_element(outer.x.begin(), outer.x.end());
  const auto [ymin, ymax] = std::minmax_element(outer.y.begin(), outer.y.end());
  const std::vector<double> xs = rt::colon(*xmin, msize, *xmax);
  const std::vector<double> ys = rt::colon(*ymin, msize, *ymax);
  std::vector<double> gx, gy;
  gx.reserve(xs.size() * ys.size());
  gy.reserve(xs.size() * ys.size());
  for (double x : xs)
    for (double y : ys) gx.push_back(x), gy.push_back(y);
  const auto inwards = [&](const PlanPolygon& p) {
    return signedarea2(p.x, p.y) < 0 ? -msize / 3 : msize / 3;
  };
  std::vector<signed char> keep = locatepoints(gx, gy, shrinkpolygon(inwards(outer), outer).poly);
  for (const PlanPolygon& h : holes) {
    const std::vector<signed char> inhole =
        locatepoints(gx, gy, shrinkpolygon(-inwards(h), h).poly);
    for (std::size_t i = 0; i < gx.size(); ++i)
      if (inhole[i] != kOutside) keep[i] = kOutside;
  }
  for (std::size_t i = 0; i < gx.size(); ++i)
    if (keep[i] != kOutside) X.push_back(gx[i]), Y.push_back(gy[i]);
}

}  // namespace

PolygonMesh mesh_meshpolygons2(double msize, const PlanPolygon& outer,
                               const std::vector<PlanPolygon>& holes) {
  checkelementsize(msize);
  if (holes.empty() && outer.size() == 4 && isparallelogram(outer))
    return structuredmesh(msize, outer);

  const PlanPolygon border = mesh_meshpolygoncontours(msize, outer);
  std::vector<PlanPolygon> gaps;
  for (const PlanPolygon& h : holes) gaps.push_back(mesh_meshpolygoncontours(msize, h));

  PolygonMesh m;
  outlinenodes(border, gaps, m.X, m.Y);
  appendinsidegrid(msize, border, gaps, m.X, m.Y);
  meshregion(m.X, m.Y, border, gaps, RecoverySettings{31, true}, m.tri, m.tabc);
  return m;
}

}  // namespace gn
