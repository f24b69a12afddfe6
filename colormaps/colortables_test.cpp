#include "colormaps/colortables.hpp"

#include <gtest/gtest.h>

#include "platform/runtime/errors.hpp"

namespace {

TEST(ContinuousColormap, InterpolatesBetweenEvenlySpreadControlColours) {
  // Three controls at 0, 0.5, 1: row k of the map lies at k/255.
  const rt::Matrix map = gn::continuouscolormap(rt::Matrix({{0, 0, 1}, {1, 1, 1}, {1, 0, 0}}));
  ASSERT_EQ(map.rows, 256u);
  ASSERT_EQ(map.cols, 3u);
  struct Case {
    std::size_t k;
    double r, g, b;
  };
  for (const Case& c : {Case{0, 0, 0, 1}, Case{255, 1, 0, 0}, Case{51, 0.4, 0.4, 1},
                        Case{204, 1, 0.4, 0.4}, Case{127, 254.0 / 255, 254.0 / 255, 1}}) {
    EXPECT_NEAR(map(c.k, 0), c.r, 1e-12) << c.k;
    EXPECT_NEAR(map(c.k, 1), c.g, 1e-12) << c.k;
    EXPECT_NEAR(map(c.k, 2), c.b, 1e-12) << c.k;
  }
}

TEST(ContinuousColormap, OneControlColourIsPlainAndNoneIsAnError) {
  const rt::Matrix map = gn::continuouscolormap(rt::Matrix({{0.2, 0.3, 0.4}}));
  ASSERT_EQ(map.rows, 256u);
  EXPECT_DOUBLE_EQ(map(0, 1), 0.3);
  EXPECT_DOUBLE_EQ(map(255, 2), 0.4);
  EXPECT_THROW(gn::continuouscolormap(rt::Matrix()), rt::RuntimeError);
}

TEST(Itten, TwelveColoursOfTheCircle) {
  const rt::Matrix t = gn::itten();
  ASSERT_EQ(t.rows, 12u);
  ASSERT_EQ(t.cols, 3u);
  EXPECT_EQ(t.row_values(1), (std::vector<double>{0, 60, 174}));
  EXPECT_EQ(t.row_values(8), (std::vector<double>{249, 125, 0}));
  EXPECT_EQ(t.row_values(11), (std::vector<double>{169, 6, 125}));
}

}  // namespace
