// Plan outline of a triangulated surface: the convex hull of its plan points, or, for a
// surface with almost no plan area (a wall), a thin rectangle along its plan line.
#pragma once

#include <vector>

#include "platform/runtime/matrix.hpp"

namespace gn {

struct PlanOutline {
  std::vector<double> Xfr, Yfr;
};
// Hull: closed (first corner repeated), counter-clockwise. Rectangle: four corners, L/40 wide.
PlanOutline frontieresxy(const rt::Matrix& faces, const rt::Matrix& vertices);

}  // namespace gn
