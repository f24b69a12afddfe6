#include "tools/common/clip.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace gn::tools {
namespace {

// Signed plan area of a triangle: its orientation seen from above.
double area(const Triangle& t) {
  return 0.5 * ((t.v[1].x - t.v[0].x) * (t.v[2].y - t.v[0].y) -
                (t.v[2].x - t.v[0].x) * (t.v[1].y - t.v[0].y));
}

// One face over the unit triangle (0,0) (1,0) (0,1) with the given heights.
std::vector<Triangle> clip_one(double za, double zb, double zc, double h) {
  const std::vector<std::int32_t> faces{1, 2, 3};
  const std::vector<double> X{0, 1, 0}, Y{0, 0, 1}, Z{za, zb, zc};
  std::vector<Triangle> out;
  clip_scene_at_height(faces, X, Y, Z, h, out);
  return out;
}

// Plan area kept above the plane, by integrating the linear height over a fine grid.
double area_above(double za, double zb, double zc, double hh) {
  const int n = 800;
  double s = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n - i; ++j) {
      const double x = (i + 1.0 / 3) / n, y = (j + 1.0 / 3) / n;
      if (za + (zb - za) * x + (zc - za) * y >= hh) s += 1 / (double(n) * n);
    }
  return s;
}

TEST(Clip, EveryCaseKeepsTheAreaAboveWithTheFaceOrientation) {
  struct Case {
    double za, zb, zc;
    std::size_t pieces;
  };
  for (const Case& c : {Case{1, 1, 1, 1},
                        {-1, -1, -1, 0},
                        {1, -1, -1, 1},
                        {-1, 1, -1, 1},
                        {-1, -1, 1, 1},
                        {-1, 1, 1, 2},
                        {1, -1, 1, 2},
                        {1, 1, -1, 2},
                        {0.5 + 1e-10, -1, 1, 1},
                        {0.5 + 1e-10, 1, 1, 1}}) {
    const double h = 0.5, hh = h + kHeightTolerance;
    const auto out = clip_one(c.za, c.zb, c.zc, h);
    ASSERT_EQ(out.size(), c.pieces) << c.za << " " << c.zb << " " << c.zc;
    double a = 0;
    for (const Triangle& t : out) {
      EXPECT_GT(area(t), 0);
      for (const Vec3& v : t.v) EXPECT_GE(v.z, hh - 1e-15);
      a += area(t);
    }
    EXPECT_NEAR(a, area_above(c.za, c.zb, c.zc, hh), 2e-3);
  }
}

TEST(Clip, HeightZeroKeepsEverythingAndNegativeHeightsClipJustAboveZero) {
  EXPECT_EQ(clip_one(-3, -2, -1, 0).size(), 1u);
  EXPECT_EQ(clip_one(-3, -2, -1, -1).size(), 0u);
  const auto out = clip_one(0, 1, 1, -1);  // one vertex exactly at 0 is below 1e-10
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].v[0].z, kHeightTolerance);
}

TEST(Clip, FacesCutInTwoFillTwoRowsEach) {
  std::vector<std::int32_t> faces;
  std::vector<double> X, Y, Z;
  for (int f = 0; f < 100; ++f) {
    for (int m = 0; m < 3; ++m) faces.push_back(3 * f + m + 1);
    X.insert(X.end(), {double(f), f + 1.0, double(f)});
    Y.insert(Y.end(), {0, 0, 1});
    Z.insert(Z.end(), {-1, 2, 2});
  }
  std::vector<Triangle> out;
  EXPECT_EQ(clip_scene_at_height(faces, X, Y, Z, 1, out), 200u);
}

TEST(Clip, VertexOnThePlaneKeepsOnlyThePartAbove) {
  const double hh = 0.5;
  for (const auto& z : {std::array<double, 3>{hh, -1, 1}, {1, hh, -1}, {-1, 1, hh}}) {
    Vec3 a{0, 0, z[0]}, b{1, 0, z[1]}, c{0, 1, z[2]}, d{0, 0, -1};
    ASSERT_EQ(split_triangle_at_height(hh, a, b, c, d), 1);
    EXPECT_EQ(d.z, -1);
    const Triangle t{{a, b, c}};
    EXPECT_NEAR(area(t), area_above(z[0], z[1], z[2], hh), 2e-3);
  }
  Vec3 a{0, 0, hh}, b{1, 0, hh}, c{0, 1, -1}, d{0, 0, -1};
  EXPECT_EQ(split_triangle_at_height(hh, a, b, c, d), 0);
}

}  // namespace
}  // namespace gn::tools
