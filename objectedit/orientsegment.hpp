// The fixed order of a segment's two end points.
#pragma once

#include <array>

namespace gn {

using PlanPoint = std::array<double, 2>;

struct OrientedSegment {
  PlanPoint P1, P2;    // P1 has the smaller x, or the smaller y when both x are equal
  bool iflip = false;  // true when the points were swapped
};
OrientedSegment orientsegment(const PlanPoint& P1, const PlanPoint& P2);

}  // namespace gn
