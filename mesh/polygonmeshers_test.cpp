// Both polygon meshers on the same regions: the mesh covers the region exactly, every face
// turns counter-clockwise, the free edges are the boundary and no face crosses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mesh/meshproperties_testutil.hpp"
#include "mesh/polygonmesher.hpp"
#include "mesh/polygontriangulation.hpp"

namespace {

using gn::PlanPolygon;

// One meshing case; the name labels failures, and msize matters only to the sized mesher.
struct Region {
  const char* name;
  PlanPolygon outer;
  std::vector<PlanPolygon> holes;
  double msize;
};

// The square is the only region that takes the structured route of the sized mesher; the others
// have holes or more than four corners. In the slit outline, a strip 0.2 thick lies beside a gap
// of at most 0.2, both well below the size of 0.7, so nodes on facing sides are closer than
// neighbours along a side.
std::vector<Region> regions() {
  const PlanPolygon L{{0, 6, 6, 2, 2, 0}, {0, 0, 2, 2, 5, 5}};
  PlanPolygon Lcw = L;
  // Reversing both lists keeps the coordinates paired and only flips the turning.
  std::reverse(Lcw.x.begin(), Lcw.x.end());
  std::reverse(Lcw.y.begin(), Lcw.y.end());
  return {
      {"square", {{0, 10, 10, 0}, {0, 0, 10, 10}}, {}, 1},
      {"L-shape", L, {}, 0.7},
      {"L-shape clockwise", Lcw, {}, 0.7},
      {"rectangle with a hole",
       {{0, 10, 10, 0}, {0, 0, 6, 6}},
       {{{3, 7, 7, 3}, {2, 2, 4, 4}}},
       0.7},
      {"clockwise rectangle with a clockwise hole",
       {{0, 0, 10, 10}, {0, 6, 6, 0}},
       {{{3, 3, 7, 7}, {2, 4, 4, 2}}},
       0.5},
      {"slit under a tooth",
       {{0, 10, 10, 7, 7, 3, 3, -5, -5, 6, 6, 1}, {0, 0, 5, 5, 0.2, 0.2, 5, 5, -5, -5, -0.2, -0.2}},
       {},
       0.7},
      {"rectangle with two holes",
       {{0, 12, 12, 0}, {0, 0, 6, 6}},
       {{{2, 4, 4, 2}, {2, 2, 4, 4}}, {{7, 10, 8.5}, {1, 1, 5}}},
       0.5},
  };
}

// This mesher takes no element size and must print nothing for any region.
TEST(PolygonMeshers, BoundaryPointMesherCoversTheRegion) {
  testing::internal::CaptureStdout();
  for (const Region& r : regions())
    gn::testing::expectcoversregion(gn::mesh_meshpolygons(r.outer, r.holes), r.outer, r.holes,
                                    r.name);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(PolygonMeshers, SizedMesherCoversTheRegion) {
  for (const Region& r : regions()) {
    // Output is captured per region so that a warning is reported with its region's name. The
    // iteration trace is allowed; only warnings fail the test.
    testing::internal::CaptureStdout();
    const gn::PolygonMesh m = gn::mesh_meshpolygons2(r.msize, r.outer, r.holes);
    const std::string out = testing::internal::GetCapturedStdout();
    gn::testing::expectcoversregion(m, r.outer, r.holes, r.name);
    EXPECT_EQ(out.find("Warning"), std::string::npos) << r.name << "\n" << out;
  }
}

}  // namespace

namespace {

// Star-shaped outlines of 5 to 16 corners around a square opening, at several sizes.
TEST(PolygonMeshers, BothMeshersCoverRandomStarsWithAnOpening) {
  // The fixed seed repeats the generator's sequence, though the radii drawn from it may differ
  // between standard libraries.
  std::mt19937 g(3);
  std::uniform_real_distribution<double> radius(5, 10);
  // The opening reaches √2 from the origin. With radii of at least 5 and at least five corners,
  // the outline stays more than 4 away, so the two never touch.
  const std::vector<PlanPolygon> holes{{{-1, 1, 1, -1}, {-1, -1, 1, 1}}};
  for (int trial = 0; trial < 12; ++trial) {
    PlanPolygon p;
    const int n = 5 + trial;
    for (int k = 0; k < n; ++k) {
      // The angle grows steadily, so the outline is counter-clockwise and does not cross itself,
      // whatever the radii.
      const double t = 2 * M_PI * k / n, r = radius(g);
      p.x.push_back(r * std::cos(t));
      p.y.push_back(r * std::sin(t));
    }
    // The size cycles through 0.3, 0.7, 1.1 and 1.5.
    const double msize = 0.3 + (trial % 4) * 0.4;
    testing::internal::CaptureStdout();
    const gn::PolygonMesh m1 = gn::mesh_meshpolygons(p, holes);
    const gn::PolygonMesh m2 = gn::mesh_meshpolygons2(msize, p, holes);
    const std::string out = testing::internal::GetCapturedStdout();
    gn::testing::expectcoversregion(m1, p, holes, "boundary points, star " + std::to_string(n));
    gn::testing::expectcoversregion(m2, p, holes, "sized, star " + std::to_string(n));
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
  }
}

}  // namespace
