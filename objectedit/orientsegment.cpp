/*
 * Puts a segment's end points in x-then-y order; coincident points are not swapped.
 */
#include "objectedit/orientsegment.hpp"

namespace gn {

OrientedSegment orientsegment(const PlanPoint& P1, const PlanPoint& P2) {
  const double dx = P2[0] - P1[0];
  const double dy = P2[1] - P1[1];
  if (dx < 0 || (dx == 0 && dy < 0)) return {P2, P1, true};
  return {P1, P2, false};
}

}  // namespace gn
