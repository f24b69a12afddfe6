/*
 * Runs outlines through gn::checkpolygon and compares both the rows that come back and the exact
 * console text. The tables cover each correction by itself, a star checks that orientation comes
 * from the area, and the last test feeds outlines that collapse. Coordinates are compared exactly,
 * which works because the cleaning only drops or reorders points and never computes new ones.
 */
#include "objectedit/checkpolygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct Cleaned {
  rt::Matrix P;
  std::string console;
};

// checkpolygon flushes stdout before it returns, so its messages are in the capture when it is
// read. The call must stay between the start of the capture and its end.
Cleaned clean(const rt::Matrix& P) {
  ::testing::internal::CaptureStdout();
  rt::Matrix r = gn::checkpolygon(P);
  return {r, ::testing::internal::GetCapturedStdout()};
}

TEST(CheckPolygon, MergedAlignedAndClockwisePointsAreMendedAndReported) {
  struct Case {
    const char* what;
    rt::Matrix in, out;
    std::string console;
  };
  // Corrections run in a fixed order: merged, aligned, flipped. In the case with two points in a
  // row, (1,0) and (2,0) are both flagged before either is removed, hence one message with the
  // count 2. The clockwise triangle has a doubled area of 2 * -1 - 2 * 1 = -4, so it is flipped
  // with (0,0) still first.
  const std::vector<Case> cases = {
      {"clockwise square",
       {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       "Flip polygon to be area to the left ...\n"},
      {"counter-clockwise square",
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       ""},
      {"point clicked twice",
       {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       "Removing 1 merged points ...\n"},
      {"point on an edge",
       {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}},
       {{0, 0}, {2, 0}, {2, 1}, {0, 1}},
       "Removing 1 aligned points ...\n"},
      {"point on a diagonal",
       {{0, 0}, {2, 0}, {2, 2}, {1, 1}},
       {{0, 0}, {2, 0}, {2, 2}},
       "Removing 1 aligned points ...\n"},
      {"two points in a row, one pass",
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}},
       {{0, 0}, {3, 0}, {3, 1}},
       "Removing 2 aligned points ...\n"},
      {"clockwise triangle",
       {{0, 0}, {2, 1}, {2, -1}},
       {{0, 0}, {2, -1}, {2, 1}},
       "Flip polygon to be area to the left ...\n"},
      {"a value that recurs stays at its later place",
       {{1, 1}, {0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}},
       {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}},
       "Removing 1 merged points ...\n"},
  };
  for (const Case& c : cases) {
    const Cleaned r = clean(c.in);
    EXPECT_EQ(r.P, c.out) << c.what;
    EXPECT_EQ(r.console, c.console) << c.what;
  }
}

// A star of ten corners with sharp tips: its turning angles sum to a negative value although
// it runs counter-clockwise.
rt::Matrix star(bool counterclockwise) {
  rt::Matrix P(10, 2);
  for (std::size_t k = 0; k < 10; ++k) {
    // Tips at radius 1 alternate with inner corners at 0.38, 36 degrees apart; a negative angle
    // runs the same star clockwise.
    const double r = k % 2 == 0 ? 1.0 : 0.38;
    const double a = (counterclockwise ? 1 : -1) * std::numbers::pi / 5 * static_cast<double>(k);
    P(k, 0) = r * std::cos(a);
    P(k, 1) = r * std::sin(a);
  }
  return P;
}

TEST(CheckPolygon, OrientationFollowsTheEnclosedArea) {
  const Cleaned kept = clean(star(true));
  EXPECT_EQ(kept.P, star(true));
  EXPECT_EQ(kept.console, "");

  const Cleaned flipped = clean(star(false));
  EXPECT_EQ(flipped.console, "Flip polygon to be area to the left ...\n");
  ASSERT_EQ(flipped.P.rows, 10u);
  const rt::Matrix cw = star(false);
  for (std::size_t k = 0; k < 10; ++k) {
    // Row 1 comes from row 9 and row 9 from row 1.
    const std::size_t from = k == 0 ? 0 : 10 - k;  // first kept, then the others reversed
    EXPECT_EQ(flipped.P(k, 0), cw(from, 0));
    EXPECT_EQ(flipped.P(k, 1), cw(from, 1));
  }
}

TEST(CheckPolygon, DegenerateOutlinesComeBackShort) {
  // All clicks on one line, or on one point: fewer than three corners remain.
  EXPECT_LT(clean({{0, 0}, {1, 0}, {2, 0}}).P.rows, 3u);
  // Merging leaves a single point, which is its own neighbour on both sides; its cross product is
  // 0, so it goes as well.
  EXPECT_LT(clean({{1, 1}, {1, 1}, {1, 1}}).P.rows, 3u);
  // Sides of well under a millimetre: every cross product is below the bound.
  EXPECT_EQ(clean({{0, 0}, {1e-4, 0}, {1e-4, 1e-4}, {0, 1e-4}}).P.rows, 0u);
}

}  // namespace
