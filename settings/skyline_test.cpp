#include "settings/skyline.hpp"

#include "scene/skylineoutline.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

rt::Matrix initial() {
  return rt::Matrix{{0, 20}, {90, 50}, {180, 35}, {270, 60}, {360, 20}};
}

TEST(SkylinePolygon, InitialSkylineGivesOneFaceOf725Vertices) {
  const gn::SkylinePolygon p = gn::skylinepolygon(initial());
  ASSERT_EQ(p.faces.rows, 1u);
  ASSERT_EQ(p.faces.cols, 725u);
  ASSERT_EQ(p.vertices.rows, 725u);
  for (std::size_t i = 0; i < 725; ++i) EXPECT_EQ(p.faces(0, i), static_cast<double>(i + 1));
  struct Case {
    std::size_t vertex;  // 1-based
    double x, y;
  };
  // North at 20 degrees, East at 50 degrees (the end of the first segment), North on the horizon.
  for (const Case& c :
       {Case{1, 0, 0.700208}, {91, 0.363970, 0}, {92, 0.363970, 0}, {365, 0, 1}, {725, 0, 1}}) {
    EXPECT_NEAR(p.vertices(c.vertex - 1, 0), c.x, 5e-7) << c.vertex;
    EXPECT_NEAR(p.vertices(c.vertex - 1, 1), c.y, 5e-7) << c.vertex;
  }
  // Within the chart's depth range (-1000 to 1000), above its background square at -1000.
  for (std::size_t i = 0; i < 725; ++i) {
    EXPECT_GT(p.vertices(i, 2), -1000);
    EXPECT_LT(p.vertices(i, 2), -1);
  }
}

TEST(SkylinePolygon, SegmentsOfEveryWidthGiveFinitePoints) {
  struct Case {
    const char* what;
    rt::Matrix P;
    std::size_t outline;  // points before the 361 of the horizon
  };
  const Case cases[] = {
      {"a 0.3 degree step gives its two ends", rt::Matrix{{0, 10}, {0.3, 20}}, 2},
      {"a step of no width gives its two ends, not 0/0", rt::Matrix{{0, 10}, {0, 20}}, 2},
      {"half a degree backwards gives its two ends", rt::Matrix{{10, 10}, {9.5, 20}}, 2},
      {"a degree or more backwards gives nothing", rt::Matrix{{10, 10}, {8, 20}}, 0},
      {"a point dragged behind its predecessor",
       rt::Matrix{{0, 20}, {100, 30}, {90, 30}, {360, 20}}, 101 + 0 + 271},
  };
  for (const Case& c : cases) {
    const gn::SkylinePolygon p = gn::skylinepolygon(c.P);
    EXPECT_EQ(p.vertices.rows, c.outline + 361) << c.what;
    for (const double v : p.vertices.data) ASSERT_TRUE(std::isfinite(v)) << c.what;
  }
}

TEST(SkylinePolygon, RadiusFollowsTheStereographicLaw) {
  const gn::SkylinePolygon p = gn::skylinepolygon(rt::Matrix{{90, 0}, {91, 85}});
  EXPECT_NEAR(p.vertices(0, 0), 1, 1e-12);  // East on the horizon
  EXPECT_NEAR(std::hypot(p.vertices(1, 0), p.vertices(1, 1)), 0.0437, 5e-5);
}

// Out to azimuth 99 and back, `turns` times: 100 points each way out, none back.
rt::Matrix sawtooth(std::size_t turns, bool extra) {
  rt::Matrix P(2 * turns + (extra ? 2 : 0), 2);
  for (std::size_t k = 0; k < P.rows; ++k) {
    P(k, 0) = k % 2 == 0 ? 0 : 99;
    P(k, 1) = 10;
  }
  if (extra) P(P.rows - 1, 0) = 1;  // back to 0, then on to 1: two points more
  return P;
}

TEST(SkylinePolygon, AnOutlineBeyondTheBoundGivesNoPolygon) {
  const gn::SkylinePolygon at = gn::skylinepolygon(sawtooth(100, false));
  EXPECT_EQ(at.vertices.rows, gn::kSkylineMaxPoints + 361);
  const gn::SkylinePolygon beyond = gn::skylinepolygon(sawtooth(100, true));
  EXPECT_EQ(beyond.vertices.rows, 0u);
  EXPECT_TRUE(beyond.faces.empty());
  // Azimuths far outside a turn are not stepped through degree by degree.
  const gn::SkylinePolygon far = gn::skylinepolygon(rt::Matrix{{0, 10}, {1e12, 20}});
  EXPECT_EQ(far.vertices.rows, 0u);
}

TEST(SkylinePolygon, FewerThanTwoPointsGiveNoPolygon) {
  for (const rt::Matrix& P : {rt::Matrix(), rt::Matrix{{0, 20}}}) {
    const gn::SkylinePolygon p = gn::skylinepolygon(P);
    EXPECT_TRUE(p.faces.empty());
    EXPECT_EQ(p.vertices.rows, 0u);
  }
}

}  // namespace
