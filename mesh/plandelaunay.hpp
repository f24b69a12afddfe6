// The mesh library's one Delaunay triangulation of plan points.
#pragma once

#include <vector>

#include "platform/runtime/matrix.hpp"

namespace gn {

// nt x 3 of 1-based point numbers (in the order of X, Y) covering the convex hull; every
// point is a vertex and cocircular sets are resolved (Qhull with joggled input). The points
// are moved to their mean first, which keeps far-off coordinates precise.
rt::Matrix delaunay1(const std::vector<double>& X, const std::vector<double>& Y);

}  // namespace gn
