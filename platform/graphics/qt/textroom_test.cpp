/*
 * Runs one plot box and one request against different neighbours. Rooms are compared exactly,
 * which holds because edges are rounded to whole pixels first.
 */
#include "platform/graphics/qt/textroom.hpp"

#include <gtest/gtest.h>

namespace {

// A plot box at x 101..300, y 51..250 asking 20 pixels each way.
TEST(TextRoom, EndsWhereAnotherAxesBegins) {
  const hg::Rect box{101, 51, 200, 200};
  const hgqt::Room ask{20, 20, 20, 20};
  struct Case {
    const char* what;
    std::vector<hg::Rect> others;
    hgqt::Room room;
  };
  // Rooms read left, bottom, right, top. The box's right edge is 101 + 200 = 301, so a neighbour
  // at 309 leaves 8; the corner box at 311, 256 has gaps 10 and 5, and only the right is cut.
  const Case cases[] = {
      {"alone", {}, {20, 20, 20, 20}},
      {"8 pixels to the right", {{309, 1, 100, 400}}, {20, 20, 8, 20}},
      {"touching on the left", {{1, 51, 100, 200}}, {0, 20, 20, 20}},
      {"5 above, 12 below", {{101, 256, 200, 50}, {150, 1, 20, 38}}, {20, 12, 20, 5}},
      {"an inset over the box", {{120, 60, 40, 40}}, {20, 20, 20, 20}},
      {"beside a corner, out of reach", {{321, 251, 50, 50}}, {20, 20, 20, 20}},
      {"beside a corner, within reach", {{311, 256, 50, 50}}, {20, 20, 10, 20}},
      {"off by fractions", {{308.6, 1, 100, 400}}, {20, 20, 8, 20}},
  };
  for (const Case& c : cases) EXPECT_EQ(hgqt::room_beside(ask, box, c.others), c.room) << c.what;
}

}  // namespace
