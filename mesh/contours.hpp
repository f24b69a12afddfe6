// Closed contours of a set of edges, their nesting, and the meshing of the regions they
// bound (surface measuring meshes).
#pragma once

#include <vector>

#include "mesh/planpolygon.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// Simple closed loops of the edges (rows [n1 n2]; a table of more columns is an edge table
// and only its free edges, column 4 = 0, count): [0, loop 1, 0, loop 2, ..., 0] in walk
// order, empty when there is none. Sets that are not one simple loop are dropped.
std::vector<int> mesh_contours(const rt::Matrix& tabc);

// R(i, j) = 1 when every vertex of contour j is inside or on contour i, -1 when only some
// are, else 0; empty for fewer than two contours.
rt::Matrix mesh_interiorcontours(const std::vector<int>& indco, const std::vector<double>& X,
                                 const std::vector<double>& Y);

// Every vertex moved along its inner bisector so that the sides move inward by r (outward
// for r < 0), whatever the turning direction.
PlanPolygon mesh_shrinkpolygon(double r, const std::vector<double>& X0,
                               const std::vector<double>& Y0);

struct ContourMesh {
  rt::Matrix tris;
  std::vector<double> Xs, Ys;
};
// Each region (an outer contour with the contours directly inside it as holes) kept retrait
// away from its contours and meshed at msize; the regions' meshes one after the other.
ContourMesh mesh_meshgeneralcontours(const rt::Matrix& indcot, const std::vector<double>& X,
                                     const std::vector<double>& Y, double msize, double retrait);

}  // namespace gn
