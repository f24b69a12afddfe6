#include "mesh/boundaryrecovery.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

TEST(BoundaryRecovery, EdgeTableWithOppositeNodes) {
  const gn::EdgeTable t = gn::tablecotes({{1, 2, 3}, {1, 3, 4}});
  EXPECT_EQ(gn::edgetablematrix(t), rt::Matrix({{1, 2, 1, 0, 3, 0},
                                                {1, 3, 1, 2, 2, 4},
                                                {1, 4, 2, 0, 3, 0},
                                                {2, 3, 1, 0, 1, 0},
                                                {3, 4, 2, 0, 1, 0}}));
  // f1 is the face of the later cell: edge (1, 3) is the third edge of face 1 and the first
  // of face 2, and column 3 comes after column 1.
  const gn::EdgeTable u = gn::tablecotes({{3, 1, 4}, {1, 2, 3}});
  EXPECT_EQ(u[1].n1, 1);
  EXPECT_EQ(u[1].n2, 3);
  EXPECT_EQ(u[1].f1, 2);
  EXPECT_EQ(u[1].f2, 1);
}

TEST(BoundaryRecovery, CrossingsOrderedAlongTheSegment) {
  // Segment 1-2 from (0, 0) to (4, 0); edges (3, 4) at x = 3, (5, 6) at x = 1, and (7, 8)
  // touching the line at (2, 0), which is no crossing.
  const std::vector<double> X{0, 4, 3, 3, 1, 1, 2, 2}, Y{0, 0, -1, 2, -1, 1, 0, 1};
  const gn::EdgeTable t{{3, 4, 1, 0, 0, 0}, {5, 6, 1, 0, 0, 0}, {7, 8, 1, 0, 0, 0}};
  const auto p = gn::intersectionsSM(1, 2, X, Y, t);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_DOUBLE_EQ(p[0][0], 1);
  EXPECT_DOUBLE_EQ(p[1][0], 3);
  EXPECT_DOUBLE_EQ(p[0][1], 0);
  // A crossing closer to an end than 1e-6 of the segment's length does not count.
  const std::vector<double> X2{0, 4, 4e-7, 4e-7}, Y2{0, 0, -1, 1};
  EXPECT_TRUE(gn::intersectionsSM(1, 2, X2, Y2, {{3, 4, 1, 0, 0, 0}}).empty());
}

// Two required sides that cross each other (a self-crossing outline) both have a swap
// candidate on the same face in the first pass. Only one may be swapped there: the faces
// must stay a triangulation of the hull (no face lost, none overlapping), and the side that
// cannot be restored is reported.
TEST(BoundaryRecovery, SwapsOfOnePassNeverRewriteAFaceTwice) {
  // p q r a b: face p q r, with p-a crossing only q-r and q-b crossing only p-r.
  std::vector<double> X{0, 4, 2, 4.5, -0.5}, Y{0, 0, 2.5, 3, 3};
  testing::internal::CaptureStdout();
  const gn::FaceList tri = gn::recoverboundary(X, Y, {{1, 4}, {2, 5}}, {});
  const std::string out = testing::internal::GetCapturedStdout();
  double area = 0;
  std::map<std::pair<int, int>, int> uses;
  for (const gn::Face& f : tri) {
    const double a = (X[f[1] - 1] - X[f[0] - 1]) * (Y[f[2] - 1] - Y[f[0] - 1]) -
                     (X[f[2] - 1] - X[f[0] - 1]) * (Y[f[1] - 1] - Y[f[0] - 1]);
    area += std::fabs(a) / 2;
    for (int k = 0; k < 3; ++k) {
      const int p = f[k], q = f[(k + 1) % 3];
      ++uses[{std::min(p, q), std::max(p, q)}];
    }
  }
  const double hull = (4 + 5) / 2.0 * 3;  // trapezoid p q a b
  EXPECT_NEAR(area, hull, 1e-9);
  for (const auto& [edge, n] : uses) EXPECT_LE(n, 2) << edge.first << "-" << edge.second;
  EXPECT_NE(out.find("Meshing.Warning"), std::string::npos) << out;
}

}  // namespace
