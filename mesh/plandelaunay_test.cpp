#include "mesh/plandelaunay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

double totalarea(const rt::Matrix& tri, const std::vector<double>& X,
                 const std::vector<double>& Y) {
  double a = 0;
  for (std::size_t f = 0; f < tri.rows; ++f) {
    const auto p = static_cast<std::size_t>(tri(f, 0)) - 1;
    const auto q = static_cast<std::size_t>(tri(f, 1)) - 1;
    const auto r = static_cast<std::size_t>(tri(f, 2)) - 1;
    a += std::fabs((X[q] - X[p]) * (Y[r] - Y[p]) - (X[r] - X[p]) * (Y[q] - Y[p])) / 2;
  }
  return a;
}

TEST(PlanDelaunay, CocircularPointsAllBecomeVertices) {
  const std::vector<double> X{1, 0, -1, 0}, Y{0, 1, 0, -1};
  const rt::Matrix tri = gn::delaunay1(X, Y);
  ASSERT_EQ(tri.rows, 2u);
  const std::set<double> used(tri.data.begin(), tri.data.end());
  EXPECT_EQ(used, (std::set<double>{1, 2, 3, 4}));
  EXPECT_NEAR(totalarea(tri, X, Y), 2, 1e-9);
}

TEST(PlanDelaunay, FarOffPointsKeepTheirNumbers) {
  // A unit grid 3 x 3 placed a thousand kilometres away, listed in a shuffled order.
  std::vector<double> X, Y;
  for (int k : {4, 0, 8, 2, 6, 1, 7, 3, 5}) {
    X.push_back(1e6 + k % 3);
    Y.push_back(2e6 + k / 3);
  }
  const rt::Matrix tri = gn::delaunay1(X, Y);
  // The joggle may add flat triangles along the straight hull sides; they add no area.
  EXPECT_GE(tri.rows, 8u);
  EXPECT_NEAR(totalarea(tri, X, Y), 4, 1e-6);
  const std::set<double> used(tri.data.begin(), tri.data.end());
  EXPECT_EQ(used.size(), 9u);
  EXPECT_EQ(*used.begin(), 1);
  EXPECT_EQ(*used.rbegin(), 9);
}

}  // namespace
