#include "sunchart/projectionisochrone.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/runtime/errors.hpp"

namespace {

constexpr double pi = std::numbers::pi;
const std::array<double, 3> origin{0, 0, 0};

struct Scene {
  std::vector<double> X, Y, Z;
  rt::Matrix faces, colors;
};

// At latitude 0 and north angle 0 the equatorial frame is (z, -x, y): a point at solar
// hour h (0..24), declination d (degrees) and distance r from the origin.
void addpoint(Scene& s, double h, double d, double r = 10) {
  const double a = (h - 12) * pi / 12;
  const double c = r * std::cos(d * pi / 180);
  s.Z.push_back(c * std::cos(a));
  s.X.push_back(-c * std::sin(a));
  s.Y.push_back(r * std::sin(d * pi / 180));
}

gn::IsochroneMasks project(const Scene& s, int nr, double alpha = 0, double alphaN = 0) {
  return gn::projectionisochrone(origin, alpha, alphaN, s.X, s.Y, s.Z, s.faces, s.colors, nr);
}

TEST(ProjectionIsochrone, DirectionsMapToHourDayAndDepth) {
  // Latitude 45: 10 m south and 10 m up lies on the celestial equator at noon; due east
  // and due west at eye height are 6 h and 18 h.
  const std::vector<double> X{0, 10, -10}, Y{-10, 0, 0}, Z{10, 0, 0};
  const rt::Matrix F({{1, 2, 3}}), C({{0.1, 0.2, 0.3}});
  const gn::IsochroneMasks m = gn::projectionisochrone(origin, 45, 0, X, Y, Z, F, C, 0);
  ASSERT_EQ(m.vertices.rows, 3u);
  const double expected[3][3] = {
      {12, 273.75, 1 - 10 * std::sqrt(2.0)}, {6, 273.75, -9}, {18, 273.75, -9}};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(m.vertices(i, c), expected[i][c], 1e-9);
  EXPECT_NEAR(m.vertices(0, 2), -13.1421, 1e-4);
  EXPECT_EQ(m.faces, rt::Matrix({{1, 2, 3}}));
  EXPECT_EQ(m.fvcd, C);
}

TEST(ProjectionIsochrone, FaceAcrossMidnightIsSplitIntoTwoShiftedCopies) {
  Scene s;
  for (double h : {23.5, 0.5, 1.0}) addpoint(s, h, 0);
  for (double h : {5.0, 18.0, 12.0}) addpoint(s, h, 0);  // spans exactly 13 hours
  s.faces = rt::Matrix({{1, 2, 3}, {4, 5, 6}});
  s.colors = rt::Matrix({{1, 0}, {2, 0}});
  const gn::IsochroneMasks m = project(s, 0);
  ASSERT_EQ(m.vertices.rows, 12u);
  EXPECT_EQ(m.faces, rt::Matrix({{4, 5, 6}, {7, 8, 9}, {10, 11, 12}}));
  EXPECT_EQ(m.fvcd, rt::Matrix({{2, 0}, {1, 0}, {1, 0}}));
  const double hours[6] = {-0.5, 0.5, 1, 23.5, 24.5, 25};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(m.vertices(6 + i, 0), hours[i], 1e-12);
    EXPECT_NEAR(m.vertices(6 + i, 1), 273.75, 1e-12);
    EXPECT_NEAR(m.vertices(6 + i, 2), -9, 1e-12);
  }
}

TEST(ProjectionIsochrone, NothingInTheBandGivesEmptyResults) {
  Scene s;
  for (double h : {10.0, 11.0, 12.0}) addpoint(s, h, 40);
  for (double h : {10.0, 11.0, 12.0}) addpoint(s, h, -30);
  s.faces = rt::Matrix({{1, 2, 3}, {4, 5, 6}});
  s.colors = rt::Matrix({{1}, {2}});
  const gn::IsochroneMasks m = project(s, 10);
  EXPECT_TRUE(m.faces.empty());
  EXPECT_TRUE(m.vertices.empty());
  EXPECT_TRUE(m.fvcd.empty());

  const gn::IsochroneMasks none = project(Scene{}, 10);
  EXPECT_TRUE(none.faces.empty() && none.vertices.empty() && none.fvcd.empty());
}

TEST(ProjectionIsochrone, ClippedMaskStaysWithinTheRisingHalfYear) {
  // A wall across the whole band, at the hours 9 to 15.
  Scene s;
  addpoint(s, 9, -50, 20);
  addpoint(s, 15, -50, 20);
  addpoint(s, 15, 50, 20);
  addpoint(s, 9, 50, 20);
  s.faces = rt::Matrix({{1, 2, 3}, {1, 3, 4}});
  s.colors = rt::Matrix({{1}, {2}});
  for (int nr : {0, 3, 10}) {
    SCOPED_TRACE(nr);
    const gn::IsochroneMasks m = project(s, nr);
    ASSERT_FALSE(m.faces.empty());
    ASSERT_EQ(m.fvcd.rows, m.faces.rows);
    double lo = 1e9, hi = -1e9;
    for (std::size_t f = 0; f < m.faces.rows; ++f)
      for (std::size_t k = 0; k < 3; ++k) {
        const auto v = static_cast<std::size_t>(m.faces(f, k)) - 1;
        ASSERT_LT(v, m.vertices.rows);
        lo = std::min(lo, m.vertices(v, 1));
        hi = std::max(hi, m.vertices(v, 1));
        EXPECT_GE(m.vertices(v, 0), 9 - 1e-9);
        EXPECT_LE(m.vertices(v, 0), 15 + 1e-9);
      }
    // The mask reaches both solstices and no face goes beyond them.
    EXPECT_NEAR(lo, 182.5, 1e-3);
    EXPECT_NEAR(hi, 365, 1e-3);
  }
}

// Area the mask covers on the chart (hours x days).
double chartarea(const gn::IsochroneMasks& m) {
  double area = 0;
  for (std::size_t f = 0; f < m.faces.rows; ++f) {
    double h[3], d[3];
    for (std::size_t k = 0; k < 3; ++k) {
      const auto v = static_cast<std::size_t>(m.faces(f, k)) - 1;
      h[k] = m.vertices(v, 0);
      d[k] = m.vertices(v, 1);
    }
    area += std::fabs((h[1] - h[0]) * (d[2] - d[0]) - (h[2] - h[0]) * (d[1] - d[0])) / 2;
  }
  return area;
}

TEST(ProjectionIsochrone, NorthAngleOfAFullTurnChangesNothing) {
  // Up to rounding: points that fall on a limit may be cut into slivers in one case and
  // not in the other, so the covered area is compared.
  Scene s;
  s.X = {3, 8, -2, 5};
  s.Y = {-9, -4, -7, -12};
  s.Z = {1, 4, 6, 2};
  s.faces = rt::Matrix({{1, 2, 3}, {2, 4, 3}});
  s.colors = rt::Matrix({{1}, {2}});
  const gn::IsochroneMasks a = project(s, 4, 48.8, 0);
  const gn::IsochroneMasks b = project(s, 4, 48.8, 360);
  ASSERT_FALSE(a.faces.empty());
  EXPECT_GT(chartarea(a), 1);
  EXPECT_NEAR(chartarea(a), chartarea(b), 1e-6 * chartarea(a));
  // The points of the subdivision come first, in the same order (days near a solstice
  // magnify rounding: the day law is flat there).
  for (std::size_t i = 0; i < 2 * 15; ++i)
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(a.vertices(i, c), b.vertices(i, c), 1e-5);
}

TEST(ProjectionIsochrone, NorthAngleTurnsThePlan) {
  // With the north angle 90, geographic north lies along +x: at latitude 45 a point on +x
  // at eye height is 45 degrees up the meridian below the pole, outside the band.
  const std::vector<double> X{10, 10, 10}, Y{0, 1, 0}, Z{0, 0, 1};
  const rt::Matrix F({{1, 2, 3}}), C({{1}});
  EXPECT_TRUE(gn::projectionisochrone(origin, 45, 90, X, Y, Z, F, C, 2).faces.empty());
  // Without the turn the same points lie due east: hour 6 on the equator.
  const gn::IsochroneMasks m = gn::projectionisochrone(origin, 45, 0, X, Y, Z, F, C, 0);
  ASSERT_FALSE(m.faces.empty());
  EXPECT_NEAR(m.vertices(0, 0), 6, 1e-12);
  EXPECT_NEAR(m.vertices(0, 1), 273.75, 1e-12);
}

TEST(ProjectionIsochrone, TablesThatDoNotFitAreRefused) {
  const std::vector<double> X{0, 1, 0}, Y{1, 1, 2}, Z{10, 10, 10};
  const rt::Matrix C({{1}});
  struct Case {
    const char* what;
    std::vector<double> y;
    rt::Matrix faces, colors;
    int nr;
  };
  for (const Case& c : {Case{"vertex 4 of 3", Y, rt::Matrix({{1, 2, 4}}), C, 2},
                        Case{"vertex 0", Y, rt::Matrix({{0, 2, 3}}), C, 2},
                        Case{"vertex 1.5", Y, rt::Matrix({{1.5, 2, 3}}), C, 2},
                        Case{"short Y", {1, 1}, rt::Matrix({{1, 2, 3}}), C, 2},
                        Case{"two columns", Y, rt::Matrix({{1, 2}}), C, 2},
                        Case{"no colour row", Y, rt::Matrix({{1, 2, 3}}), rt::Matrix(), 2},
                        Case{"nr -1", Y, rt::Matrix({{1, 2, 3}}), C, -1}}) {
    EXPECT_THROW(gn::projectionisochrone(origin, 0, 0, X, c.y, Z, c.faces, c.colors, c.nr),
                 rt::RuntimeError)
        << c.what;
  }
}

}  // namespace
