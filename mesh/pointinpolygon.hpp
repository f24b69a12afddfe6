// Where plan points lie against a closed polygon: outside, inside or on its boundary.
// Many points are located through a band index of the polygon's sides, so the cost grows
// with points x sides-per-band rather than points x sides.
#pragma once

#include <vector>

#include "mesh/planpolygon.hpp"

namespace gn {

enum PointLocation : signed char { kOutside = 0, kInside = 1, kOnBoundary = 2 };

std::vector<signed char> locatepoints(const std::vector<double>& px, const std::vector<double>& py,
                                      const PlanPolygon& poly);
signed char locatepoint(double x, double y, const PlanPolygon& poly);

}  // namespace gn
