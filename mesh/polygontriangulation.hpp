// Triangulation of a plan polygon with holes on its own boundary points (the mesher of
// panels, prism roofs and walls), and the side refinement done before it.
#pragma once

#include <vector>

#include "mesh/planpolygon.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// A polygon mesh in the plan: points, faces (1-based, counter-clockwise seen from above)
// and the edge table of the faces ([n1 n2 f1 f2 o1 o2], or [n1 n2 f1 f2]).
struct PolygonMesh {
  std::vector<double> X, Y;
  rt::Matrix tri;
  rt::Matrix tabc;
};

// The most parts a side is cut into: what a ratio of 0.1 gives the longest sides.
inline constexpr double kMaxSideParts = 100;
// Side i is cut into ceil(min(L(i)/Lmin, 10)/ratio) equal parts, at most kMaxSideParts; every
// vertex is kept. A polygon with a side below 1e-6 comes back unchanged. A ratio that is not
// a positive number raises rt::RuntimeError.
PlanPolygon checkpolygonar(const std::vector<double>& X, const std::vector<double>& Y,
                           double ratio);

// Triangles on the boundary points only (points are added only where a side must be
// split); the sides of the polygon and of the holes are free edges of the result.
PolygonMesh mesh_meshpolygons(const PlanPolygon& outer, const std::vector<PlanPolygon>& holes);

// The free edges [n1 n2] of an edge table [n1 n2 f1 f2 ...] (rows with f2 = 0), in table order:
// what a real object keeps as its frontier.
rt::Matrix freeedges(const rt::Matrix& tabc);

}  // namespace gn
