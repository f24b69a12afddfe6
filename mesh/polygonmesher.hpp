// Triangulation of a plan polygon with holes at a given element size: boundary points
// every msize, a square grid of points inside, Delaunay and boundary recovery; a
// parallelogram without holes gets a structured grid instead.
#pragma once

#include <vector>

#include "mesh/planpolygon.hpp"
#include "mesh/polygontriangulation.hpp"

namespace gn {

// Throws rt::RuntimeError for a size that is not positive, and the errors of
// mesh_quadu2 ("polygon is not convex", "points aligned") in the structured case.
PolygonMesh mesh_meshpolygons2(double msize, const PlanPolygon& outer,
                               const std::vector<PlanPolygon>& holes = {});

}  // namespace gn
