/*
 * Checks the measuring meshes by their extents, cell counts and refusals rather than point by
 * point. Panels are compared with bounds worked out by hand. Horizontal and wall meshes are
 * checked to keep the margin from their border and from openings, where points exactly on the
 * grown opening's edge are allowed.
 */
#include "mesh/measuringmeshes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "mesh/pointinpolygon.hpp"
#include "mesh/polygonmesher.hpp"
#include "platform/runtime/errors.hpp"

namespace {

using V = std::vector<double>;
constexpr double pi = std::numbers::pi;

double lo(const V& v) {
  return *std::min_element(v.begin(), v.end());
}
double hi(const V& v) {
  return *std::max_element(v.begin(), v.end());
}

TEST(MeasuringMeshes, SolarPanelGrid) {
  struct Case {
    // The inputs come first, then the expected number of grid cells and the bounds of the mesh in
    // x, y and altitude.
    const char* what;
    double W, H, retrait, alpha, phi, msize;
    std::size_t cells;
    double xlo, xhi, ylo, yhi, zlo, zhi;
  };
  // Upright turns the whole slope into altitude, so y stays 0. A quarter turn lays the width along
  // y and sends the slope towards negative x. Size 0.3 on a side of 1 gives ceil(3.33) = 4 cells,
  // 16 in all.
  const Case cases[] = {
      {"flat", 2, 1, 0, 0, 0, 0.5, 8, -1, 1, 0, 1, 0, 0},
      {"margin", 2, 1, 0.1, 0, 0, 0.5, 8, -0.9, 0.9, 0.1, 0.9, 0, 0},
      {"upright", 2, 1, 0, 0, pi / 2, 0.5, 8, -1, 1, 0, 0, 0, 1},
      {"turned a quarter", 2, 1, 0, pi / 2, 0, 0.5, 8, -1, 0, -1, 1, 0, 0},
      {"size not dividing", 1, 1, 0, 0, 0, 0.3, 16, -0.5, 0.5, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const gn::SPanelMesh m =
        gn::meshspanel({0, 0}, c.W, c.H, 0, c.msize, c.retrait, c.alpha, c.phi);
    // Each cell is split into two triangles.
    EXPECT_EQ(m.trim.rows, 2 * c.cells);
    EXPECT_NEAR(lo(m.Xm), c.xlo, 1e-12);
    EXPECT_NEAR(hi(m.Xm), c.xhi, 1e-12);
    EXPECT_NEAR(lo(m.Ym), c.ylo, 1e-12);
    EXPECT_NEAR(hi(m.Ym), c.yhi, 1e-12);
    EXPECT_NEAR(lo(m.Zm), c.zlo, 1e-12);
    EXPECT_NEAR(hi(m.Zm), c.zhi, 1e-12);
  }
  const gn::SPanelMesh q = gn::meshspanel({0, 0}, 1, 1, 0, 0.3, 0, 0, 0);
  // The spacing is 1 / 4, not the 0.3 asked for, because the cells are stretched evenly over the
  // side.
  EXPECT_NEAR(q.Xm[1] - q.Xm[0], 0.25, 1e-12);
}

TEST(MeasuringMeshes, SolarPanelOfADrawnSegment) {
  // The panel drawn from (0, 0) to (4, 0) at altitude 3: centre (2, 0), width 4, height 6,
  // tilt 60 degrees, element size 0.4.
  const double phi = 60 * pi / 180;
  const gn::SPanelMesh m = gn::meshspanel({2, 0}, 4, 6, 3, 0.4, 0, 0, phi);
  // 4 / 0.4 = 10 cells across and 6 / 0.4 = 15 up the slope.
  EXPECT_EQ(m.trim.rows, 2u * 10 * 15);
  EXPECT_NEAR(lo(m.Zm), 3, 1e-12);
  EXPECT_NEAR(hi(m.Zm), 3 + 6 * std::sin(phi), 1e-12);
  EXPECT_NEAR(hi(m.Zm), 8.196, 5e-4);
  // The plan depth is 6 cos 60 = 3. The first face has edges (4, 0, 0) and (4, 3, 5.196), whose
  // cross product (0, -20.78, 12) has length 24, hence the normal (0, -0.866, 0.5).
  const V X{0, 4, 4, 0}, Y{0, 0, 3, 3}, Z{3, 3, 3 + 6 * std::sin(phi), 3 + 6 * std::sin(phi)};
  const rt::Matrix n = gn::computenormalspanel(rt::Matrix({{1, 2, 3}, {1, 3, 4}}), X, Y, Z);
  for (std::size_t r = 0; r < 2; ++r) {
    EXPECT_NEAR(n(r, 0), 0, 1e-12);
    EXPECT_NEAR(n(r, 1), -0.8660254037844386, 1e-12);
    EXPECT_NEAR(n(r, 2), 0.5, 1e-12);
  }
  const rt::Matrix up = gn::computenormalspanel(rt::Matrix({{1, 2, 3}, {1, 3, 4}}), {0, 2, 2, 0},
                                                {0, 0, 1, 1}, {5, 5, 5, 5});
  EXPECT_EQ(up, rt::Matrix({{0, 0, 1}, {0, 0, 1}}));
}

TEST(MeasuringMeshes, SolarPanelRefusesNoSizeOrNoExtent) {
  EXPECT_THROW(gn::meshspanel({0, 0}, 2, 1, 0, 0, 0, 0, 0), rt::RuntimeError);
  EXPECT_THROW(gn::meshspanel({0, 0}, 0, 1, 0, 0.5, 0, 0, 0), rt::RuntimeError);
}

// More cells than any admissible element size gives are refused before anything is made,
// also where the count of one side would not fit an int.
TEST(MeasuringMeshes, SolarPanelRefusesAGridTooLargeToMake) {
  // The first width asks for 1e14 cells on a side, beyond an int; the second for 2e7, which fits,
  // but times 1000 exceeds the limit on the total.
  for (const double W : {1e12, 2e5}) {
    SCOPED_TRACE(W);
    try {
      gn::meshspanel({0, 0}, W, 10, 0, 0.01, 0, 0, 0);
      ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
      // The text is checked so that another runtime error does not pass for this refusal.
      EXPECT_NE(std::string(e.what()).find("too many"), std::string::npos) << e.what();
    }
  }
  // 1000 by 100 cells stay under the limit, and each side has one more point than cells.
  EXPECT_EQ(gn::meshspanel({0, 0}, 10, 1, 0, 0.01, 0, 0, 0).Xm.size(), 1001u * 101u);
}

TEST(MeasuringMeshes, HorizontalMeshKeepsAwayFromOutlineAndOpenings) {
  const gn::PlanPolygon outer{{0, 10, 10, 0}, {0, 0, 6, 6}};
  const std::vector<gn::PlanPolygon> holes{{{4, 6, 6, 4}, {2, 2, 4, 4}}};
  // Standard output is captured and dropped, so that anything printed while meshing stays out of
  // the test log.
  testing::internal::CaptureStdout();
  const gn::PolygonMesh same = gn::meshhorizontalpolygons(0.7, outer, holes, 0);
  const gn::PolygonMesh direct = gn::mesh_meshpolygons2(0.7, outer, holes);
  const gn::PolygonMesh kept = gn::meshhorizontalpolygons(0.7, outer, holes, 0.5);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(same.X, direct.X);
  EXPECT_EQ(same.tri, direct.tri);
  EXPECT_EQ(same.tabc, direct.tabc);
  EXPECT_NEAR(lo(kept.X), 0.5, 1e-12);
  EXPECT_NEAR(hi(kept.X), 9.5, 1e-12);
  EXPECT_NEAR(lo(kept.Y), 0.5, 1e-12);
  // The opening 4..6 by 2..4, grown by 0.5 on every side.
  const gn::PlanPolygon grown{{3.5, 6.5, 6.5, 3.5}, {1.5, 1.5, 4.5, 4.5}};
  for (signed char l : gn::locatepoints(kept.X, kept.Y, grown)) EXPECT_NE(l, gn::kInside);
}

TEST(MeasuringMeshes, VerticalMeshStandsOnItsSegment) {
  testing::internal::CaptureStdout();
  // The segment has length 4 at x = 1, so y is 1 plus the distance along it, and the margin gives
  // 1.1 to 4.9.
  const gn::VSurfaceMesh m = gn::meshvsurface(rt::Matrix({{1, 1}, {1, 5}}), 2, 3, 0.5, 0.1,
                                              {{{1, 2, 2, 1}, {3, 3, 4, 4}}});
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(m.tabc.cols, 2u);
  for (double x : m.X) EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(lo(m.Y), 1.1, 1e-12);
  EXPECT_NEAR(hi(m.Y), 4.9, 1e-12);
  EXPECT_NEAR(lo(m.Z), 2.1, 1e-12);
  EXPECT_NEAR(hi(m.Z), 4.9, 1e-12);
  // No point inside the opening grown by the margin (along 0.9..2.1, altitude 2.9..4.1).
  for (std::size_t i = 0; i < m.Y.size(); ++i) {
    const double u = m.Y[i] - 1;
    // The 1e-9 slack lets points lie on the edge of the grown opening despite rounding.
    EXPECT_FALSE(u > 0.9 + 1e-9 && u < 2.1 - 1e-9 && m.Z[i] > 2.9 + 1e-9 && m.Z[i] < 4.1 - 1e-9)
        << u << ", " << m.Z[i];
  }
  EXPECT_THROW(gn::meshvsurface(rt::Matrix({{1, 1}, {1, 1}}), 0, 3, 0.5, 0, {}), rt::RuntimeError);
}

}  // namespace
