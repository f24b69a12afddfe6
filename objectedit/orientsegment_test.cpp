/*
 * Checks orientsegment over a table of pairs: swaps decided by x and by y, coincident points, and
 * pairs already in order, such as (0, 9) to (4, -2), where x outranks y.
 */
#include "objectedit/orientsegment.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(OrientSegment, TheEndWithTheSmallerXOrYComesFirst) {
  struct Case {
    gn::PlanPoint P1, P2, first, second;
    bool iflip;
  };
  const std::vector<Case> cases = {
      {{3, 1}, {1, 1}, {1, 1}, {3, 1}, true},  {{2, 5}, {2, 4}, {2, 4}, {2, 5}, true},
      {{1, 1}, {1, 1}, {1, 1}, {1, 1}, false}, {{0, 9}, {4, -2}, {0, 9}, {4, -2}, false},
      {{-1, 0}, {-1, 3}, {-1, 0}, {-1, 3}, false},
  };
  for (const Case& c : cases) {
    const gn::OrientedSegment s = gn::orientsegment(c.P1, c.P2);
    EXPECT_EQ(s.P1, c.first);
    EXPECT_EQ(s.P2, c.second);
    EXPECT_EQ(s.iflip, c.iflip);
  }
}

}  // namespace
