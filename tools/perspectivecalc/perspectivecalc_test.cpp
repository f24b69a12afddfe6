#include "tools/perspectivecalc/perspectivecalc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using gn::perspectivecalc::View;
using gn::tools::Vec3;
constexpr double kPi = std::numbers::pi;

Vec3 direction(double az, double el) {
  return {std::cos(az) * std::cos(el), std::sin(az) * std::cos(el), std::sin(el)};
}

// Sum of the picture areas of the output faces.
double picture_area(const gn::perspectivecalc::Perspective& p) {
  double area = 0;
  for (std::size_t f = 0; f < p.faces.size(); f += 4) {
    const double* a = &p.vertices[3 * (p.faces[f] - 1)];
    const double* b = &p.vertices[3 * (p.faces[f + 1] - 1)];
    const double* c = &p.vertices[3 * (p.faces[f + 2] - 1)];
    area += std::abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
  }
  return area;
}

// Every vertex of every face lies inside the pyramid (camera coordinates).
void expect_inside(const gn::perspectivecalc::Perspective& cam, double angle) {
  const double s = std::sin(angle / 2), c = std::cos(angle / 2);
  for (std::size_t f = 0; f < cam.faces.size(); f += 4)
    for (int m = 0; m < 3; ++m) {
      const double* w = &cam.vertices[3 * (cam.faces[f + m] - 1)];
      EXPECT_LE(c * std::abs(w[0]) - s * w[1], 1e-6) << f;
      EXPECT_LE(c * std::abs(w[2]) - s * w[1], 1e-6) << f;
    }
}

TEST(Perspectivecalc, TriangleAheadIsProjectedAtUnitDistance) {
  const std::vector<std::int32_t> faces = {1, 2, 3};
  const std::vector<double> v = {10, 0, 0, 10, -1, 0, 10, 0, 1};
  const auto p = gn::perspectivecalc::compute(faces, v, {{0, 0, 0}, {1, 0, 0}, kPi / 2}, false);
  EXPECT_EQ(p.horizon, 0);
  ASSERT_EQ(p.vertices.size(), 9u);
  const double r = std::sqrt(101.0);
  const double want[9] = {0, 0, -10, 0.1, 0, -r, 0, 0.1, -r};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(p.vertices[i], want[i], 1e-15) << i;
  EXPECT_EQ(p.faces, (std::vector<std::int32_t>{1, 2, 3, 1}));
}

TEST(Perspectivecalc, HorizonOrdinateAndCameraFrame) {
  struct Case {
    double el, horizon;
  };
  for (const Case& c : {Case{0, 0},
                        {kPi / 4, -1},
                        {-kPi / 6, std::tan(kPi / 6)},
                        {kPi / 2, -std::tan(kPi / 2 - 1e-10)}}) {
    const auto fr = gn::perspectivecalc::camera_frame(direction(0.3, c.el));
    EXPECT_NEAR(gn::perspectivecalc::horizon_ordinate(fr), c.horizon,
                1e-9 * std::max(1.0, std::abs(c.horizon)))
        << c.el;
  }
  // Looking straight up: right is east, up is south.
  const auto fr = gn::perspectivecalc::camera_frame({0, 0, 1});
  EXPECT_EQ(fr.right.x, 1);
  EXPECT_NEAR(fr.up.y, -1, 1e-15);
  // A direction too small to give axes looks nowhere.
  for (const Vec3& d : {Vec3{1, 0, 0}, Vec3{0, 0, -1}, Vec3{1e-9, 0, 0}})
    EXPECT_TRUE(gn::perspectivecalc::has_camera_frame(d)) << d.x;
  for (const Vec3& d : {Vec3{0, 0, 0}, Vec3{1e-11, 0, 0}, Vec3{1e-200, 0, 1e-200}})
    EXPECT_FALSE(gn::perspectivecalc::has_camera_frame(d)) << d.x;
}

TEST(Perspectivecalc, AVertexWhosePicturePositionOverflowsIsWrittenAtTheCentre) {
  const std::vector<std::int32_t> faces;
  const std::vector<double> v = {1e-320, 1, 0, 1e-320, 0, 1e-300};
  const auto p = gn::perspectivecalc::compute(faces, v, {{0, 0, 0}, {1, 0, 0}, kPi / 2}, false);
  ASSERT_EQ(p.vertices.size(), 6u);
  for (double x : p.vertices) EXPECT_TRUE(std::isfinite(x));
  EXPECT_EQ(p.vertices[0], 0);
  EXPECT_EQ(p.vertices[1], 0);
}

TEST(Perspectivecalc, FacesBehindAreRemovedAndSplitsKeepTheirSource) {
  // Face 1 behind the viewer, face 2 across the right side plane.
  const std::vector<std::int32_t> faces = {1, 2, 3, 4, 5, 6};
  const std::vector<double> v = {-5, 0, 0, -5, 1,   0, -6, 0, 1,  //
                                 10, 0, 0, 10, -30, 0, 10, 0, 1};
  const View view{{0, 0, 0}, {1, 0, 0}, kPi / 2};
  const auto p = gn::perspectivecalc::compute(faces, v, view, false);
  ASSERT_GE(p.faces.size(), 4u);
  for (std::size_t f = 0; f < p.faces.size(); f += 4) EXPECT_EQ(p.faces[f + 3], 2);
  EXPECT_GT(p.vertices.size(), v.size());  // scene vertices come first, then the cuts
  for (std::size_t i = 0; i < v.size(); i += 3) EXPECT_LE(p.vertices[i + 2], 0);
  expect_inside(gn::perspectivecalc::compute(faces, v, view, true), kPi / 2);
}

TEST(Perspectivecalc, LargeGroundIsClippedToThePictureWithoutHolesOrOverlaps) {
  // Two ground triangles far wider than the view, seen from eye height looking level.
  const std::vector<std::int32_t> faces = {1, 2, 3, 1, 3, 4};
  const std::vector<double> v = {-1000, -1000, 0, 1000, -1000, 0, 1000, 1000, 0, -1000, 1000, 0};
  for (double angle : {kPi / 2, kPi / 3}) {
    const View view{{0, 0, 1.6}, {1, 0, 0}, angle};
    const auto p = gn::perspectivecalc::compute(faces, v, view, false);
    const auto cam = gn::perspectivecalc::compute(faces, v, view, true);
    EXPECT_EQ(p.faces, cam.faces);
    expect_inside(cam, angle);
    // The ground fills the lower half of the square picture up to its far edge, which
    // lies 1.6/1000 below the horizon across the whole width.
    const double t = std::tan(angle / 2);
    EXPECT_NEAR(picture_area(p), 2 * t * (t - 1.6e-3), 1e-9) << angle;
  }
}

TEST(Perspectivecalc, TriangleCoveringTheWholeViewFillsThePicture) {
  // One face that every side plane cuts: the tables must grow past any fixed room.
  const std::vector<std::int32_t> faces = {1, 2, 3};
  const std::vector<double> v = {5, -100, -100, 5, 100, -100, 5, 0, 200};
  const auto p = gn::perspectivecalc::compute(faces, v, {{0, 0, 0}, {1, 0, 0}, kPi / 2}, false);
  EXPECT_NEAR(picture_area(p), 4, 1e-9);
  expect_inside(gn::perspectivecalc::compute(faces, v, {{0, 0, 0}, {1, 0, 0}, kPi / 2}, true),
                kPi / 2);
}

}  // namespace
