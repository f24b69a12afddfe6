#include "platform/graphics/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/graphics/navigation.hpp"
#include "platform/runtime/errors.hpp"

namespace {

void expect_vec(hg::Vec3 got, hg::Vec3 want, double tol, const std::string& what = "") {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

// Pixel position only (the third element of data_to_pixel is the depth).
void expect_pixel(hg::Vec3 got, double x, double y, double tol) {
  EXPECT_NEAR(got.x, x, tol);
  EXPECT_NEAR(got.y, y, tol);
}

hg::Vec3 row(const rt::Matrix& m, std::size_t r) {
  return {m(r, 0), m(r, 1), m(r, 2)};
}

// Distance from p to the line through a and b.
double distance_to_line(hg::Vec3 p, hg::Vec3 a, hg::Vec3 b) {
  return hg::norm(hg::cross(p - a, hg::normalized(b - a)));
}

TEST(Camera, NewAxesSeesTheUnitBoxFromAbove) {
  hg::ViewState s;
  s.camera_position = {};  // everything automatic is recomputed
  s.camera_view_angle = 1;
  hg::update_camera(s);
  expect_vec(s.camera_target, {0.5, 0.5, 0.5}, 0);
  expect_vec(s.camera_position, {0.5, 0.5, 9.16025}, 1e-5);
  expect_vec(s.camera_up_vector, {0, 1, 0}, 1e-15);
  EXPECT_NEAR(s.camera_view_angle, 6.60861, 1e-5);
  EXPECT_EQ(s.view, (std::array<double, 2>{0, 90}));
}

// View angles and the camera describe the same thing: a camera placed by hand reads back the
// angles that would place it.
TEST(Camera, ViewAnglesAndCameraAgree) {
  struct Case {
    double az, el;
    hg::Vec3 up;  // automatic up vector, box space
  };
  const Case cases[] = {{-37.5, 30, {0, 0, 1}},
                        {0, 90, {0, 1, 0}},
                        {90, 90, {-1, 0, 0}},
                        {120, -45, {0, 0, 1}},
                        {45, -90, {M_SQRT1_2, -M_SQRT1_2, 0}},
                        {180, 10, {0, 0, 1}},
                        {-90, 0, {0, 0, 1}}};
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.az) + " " + std::to_string(c.el);
    hg::ViewState s;
    s.xlim = {-2, 8};
    s.zlim = {0, 3};
    hg::view(s, c.az, c.el);
    EXPECT_EQ(s.view[0], c.az) << what;
    EXPECT_EQ(s.view[1], c.el) << what;
    expect_vec(hg::normalized(hg::data_dir_to_box(s, s.camera_up_vector)), c.up, 1e-12, what);
    const hg::Vec3 dir =
        hg::normalized(hg::data_to_box(s, s.camera_position) - hg::data_to_box(s, s.camera_target));
    expect_vec(dir, hg::view_direction(c.az, c.el), 1e-12, what);

    hg::ViewState manual = s;
    manual.view = {0, 0};
    hg::campos(manual, s.camera_position);
    hg::camup(manual, s.camera_up_vector);
    EXPECT_NEAR(manual.view[0], c.az, 1e-9) << what;
    EXPECT_NEAR(manual.view[1], c.el, 1e-9) << what;
  }
}

TEST(Camera, StandardViews) {
  hg::ViewState s;
  hg::view(s, 3);
  EXPECT_EQ(s.view, (std::array<double, 2>{-37.5, 30}));
  expect_vec(s.camera_up_vector, {0, 0, 1}, 0);
  // Seen from the front left and above: x grows to the right, y away, z up.
  const hg::Vec3 o = hg::data_to_pixel(s, {0, 0, 0});
  EXPECT_GT(hg::data_to_pixel(s, {1, 0, 0}).x, o.x);
  EXPECT_GT(hg::data_to_pixel(s, {0, 1, 0}).y, o.y);
  EXPECT_GT(hg::data_to_pixel(s, {0, 0, 1}).y, o.y);
  EXPECT_GT(hg::data_to_pixel(s, {0, 1, 0}).z, o.z);  // farther from the camera

  hg::view(s, 2);
  EXPECT_EQ(s.view, (std::array<double, 2>{0, 90}));
  expect_vec(s.camera_up_vector, {0, 1, 0}, 1e-15);
  expect_vec(s.camera_position, {0.5, 0.5, 9.16025}, 1e-5);
  EXPECT_THROW(hg::view(s, 4), rt::RuntimeError);
}

TEST(Camera, Handedness) {
  struct Case {
    bool x, y, z, right;
  };
  for (const Case& c : {Case{false, false, false, true},
                        {true, false, false, false},
                        {false, true, true, true},
                        {true, true, true, false}}) {
    hg::ViewState s;
    s.x_reverse = c.x, s.y_reverse = c.y, s.z_reverse = c.z;
    EXPECT_EQ(hg::right_handed(s), c.right) << c.x << c.y << c.z;
  }
}

// In the plan view of a stretched axes the plot box fills the viewport exactly.
TEST(Camera, TwoDimensionalViewFillsTheViewport) {
  hg::ViewState s;
  s.xlim = {-10, 30};
  s.ylim = {100, 110};
  s.viewport = {50, 20, 400, 300};
  hg::update_camera(s);
  ASSERT_TRUE(hg::stretch_to_fill(s));
  expect_pixel(hg::data_to_pixel(s, {-10, 100, 0}), 50, 20, 1e-9);
  expect_pixel(hg::data_to_pixel(s, {30, 110, 1}), 450, 320, 1e-9);
  expect_pixel(hg::data_to_normalized(s, {0, 102.5, 0.5}), 0.25, 0.25, 1e-12);
  // The depth tells the top of the box (nearer) from the bottom.
  EXPECT_LT(hg::data_to_pixel(s, {0, 105, 1}).z, hg::data_to_pixel(s, {0, 105, 0}).z);

  const rt::Matrix p = hg::pick_line(s, 150, 95);  // a quarter across, a quarter up
  ASSERT_EQ(p.rows, 2u);
  ASSERT_EQ(p.cols, 3u);
  expect_vec(row(p, 0), {0, 102.5, 1}, 1e-9);  // front point on the top of the box
  expect_vec(row(p, 1), {0, 102.5, 0}, 1e-9);
}

TEST(Camera, ReversedAxesMirrorThePicture) {
  hg::ViewState s;
  s.y_reverse = true;  // picture rows: y grows downwards
  hg::update_camera(s);
  expect_vec(s.camera_up_vector, {0, -1, 0}, 1e-15);
  EXPECT_GT(hg::data_to_pixel(s, {0, 0, 0}).y, hg::data_to_pixel(s, {0, 1, 0}).y);
  EXPECT_LT(hg::data_to_pixel(s, {0, 0, 0}).x, hg::data_to_pixel(s, {1, 0, 0}).x);

  hg::ViewState t;
  t.x_reverse = true;
  hg::update_camera(t);
  EXPECT_GT(hg::data_to_pixel(t, {0, 0, 0}).x, hg::data_to_pixel(t, {1, 0, 0}).x);
  expect_vec(row(hg::pick_line(t, t.viewport.w, 0), 0), {0, 0, 1}, 1e-12);
}

// The automatic view angle is the smallest that shows the whole plot box.
TEST(Camera, AutomaticViewAngleFitsThePlotBox) {
  struct Case {
    double az, el;
    hg::Projection projection;
    bool equal;  // data aspect ratio [1 1 1], no stretching
    hg::Viewport vp;
  };
  const Case cases[] = {
      {-37.5, 30, hg::Projection::Orthographic, false, {0, 0, 400, 400}},
      {-37.5, 30, hg::Projection::Perspective, false, {0, 0, 400, 400}},
      {30, 60, hg::Projection::Orthographic, true, {10, 10, 600, 300}},
      {30, 60, hg::Projection::Perspective, true, {10, 10, 300, 600}},
      {0, 90, hg::Projection::Orthographic, true, {0, 0, 800, 400}},
  };
  for (const Case& c : cases) {
    hg::ViewState s;
    s.xlim = {-40, 40};
    s.ylim = {-20, 20};
    s.zlim = {0, 10};
    s.viewport = c.vp;
    s.projection = c.projection;
    if (c.equal) hg::axis_equal(s);
    hg::view(s, c.az, c.el);
    double left = 1e300, right = -1e300, bottom = 1e300, top = -1e300;
    for (int i = 0; i < 8; ++i) {
      const hg::Vec3 p =
          hg::data_to_pixel(s, {s.xlim[i & 1], s.ylim[(i >> 1) & 1], s.zlim[(i >> 2) & 1]});
      left = std::min(left, p.x), right = std::max(right, p.x);
      bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    }
    const std::string what = std::to_string(c.az) + (c.equal ? " equal" : " stretched");
    EXPECT_GE(left, c.vp.x - 1e-9) << what;
    EXPECT_LE(right, c.vp.x + c.vp.w + 1e-9) << what;
    EXPECT_GE(bottom, c.vp.y - 1e-9) << what;
    EXPECT_LE(top, c.vp.y + c.vp.h + 1e-9) << what;
    // Touches the viewport on at least one side: no smaller angle would do.
    const double slack =
        std::min({left - c.vp.x, c.vp.x + c.vp.w - right, bottom - c.vp.y, c.vp.y + c.vp.h - top});
    EXPECT_NEAR(slack, 0, 1e-6) << what;
  }
}

// The equal-scale plan used by the plan windows: one metre as long in x as in y on screen.
TEST(Camera, EqualAxesKeepTheScale) {
  hg::ViewState s;
  s.xlim = {-40, 40};
  s.ylim = {-20, 20};
  s.viewport = {0, 0, 800, 400};
  hg::axis_equal(s);
  hg::view(s, 2);
  expect_pixel(hg::data_to_pixel(s, {-40, -20, 0}), 0, 0, 1e-6);
  expect_pixel(hg::data_to_pixel(s, {40, 20, 0}), 800, 400, 1e-6);
  s.viewport = {0, 0, 400, 400};  // the same box in a square: it fits the width
  hg::update_camera(s);
  const hg::Vec3 a = hg::data_to_pixel(s, {-40, 0, 0}), b = hg::data_to_pixel(s, {0, 20, 0});
  EXPECT_NEAR(a.x, 0, 1e-6);
  EXPECT_NEAR(b.y - 200, 100, 1e-6);
}

// The pick line under a pixel holds every data point drawn at that pixel; under the centre of
// the viewport it passes through the camera target.
TEST(Camera, PickLineInvertsTheProjection) {
  struct Case {
    const char* name;
    double az, el;
    hg::Projection projection;
    bool x_reverse, z_reverse;
    hg::Vec3 dar;  // zero: automatic
  };
  const Case cases[] = {
      {"plan", 0, 90, hg::Projection::Orthographic, false, false, {}},
      {"3d", -37.5, 30, hg::Projection::Orthographic, false, false, {}},
      {"perspective", -37.5, 30, hg::Projection::Perspective, false, false, {}},
      {"reversed", 100, 20, hg::Projection::Perspective, true, true, {}},
      {"aspect", 200, -35, hg::Projection::Orthographic, false, true, {1, 2, 0.5}},
      {"below", 20, -90, hg::Projection::Perspective, true, false, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    hg::ViewState s;
    s.xlim = {-3, 5};
    s.ylim = {0, 2};
    s.zlim = {10, 11};
    s.viewport = {20, 30, 500, 350};
    s.projection = c.projection;
    s.x_reverse = c.x_reverse;
    s.z_reverse = c.z_reverse;
    if (c.dar.x > 0) hg::daspect(s, c.dar);
    hg::view(s, c.az, c.el);
    const double scale = hg::norm(s.camera_position - s.camera_target);

    const rt::Matrix centre = hg::pick_line(s, 20 + 250, 30 + 175);
    EXPECT_LT(distance_to_line(s.camera_target, row(centre, 0), row(centre, 1)), 1e-9 * scale)
        << c.name;

    const hg::PixelProjector to_pixel(s);
    for (hg::Vec3 p : {hg::Vec3{-3, 0, 10}, {5, 2, 11}, {1, 0.5, 10.25}, {4, 1.9, 10.9}}) {
      const hg::Vec3 px = to_pixel(p);
      const rt::Matrix line = hg::pick_line(s, px.x, px.y);
      EXPECT_LT(distance_to_line(p, row(line, 0), row(line, 1)), 1e-9 * scale) << c.name;
      // Front point nearer to the camera than the back point.
      EXPECT_LT(hg::data_to_pixel(s, row(line, 0)).z, hg::data_to_pixel(s, row(line, 1)).z)
          << c.name;
    }
  }
}

// What a renderer draws with the matrix is what data_to_pixel and the pick line compute.
TEST(Camera, ClipMatrixAgreesWithThePixelMapping) {
  for (hg::Projection proj : {hg::Projection::Orthographic, hg::Projection::Perspective})
    for (bool equal : {false, true}) {
      hg::ViewState s;
      s.xlim = {-3, 5};
      s.ylim = {0, 2};
      s.zlim = {10, 11};
      s.y_reverse = true;
      s.viewport = {20, 30, 500, 350};
      s.projection = proj;
      if (equal) hg::axis_equal(s);
      hg::view(s, 70, 25);
      const std::array<double, 16> m = hg::clip_matrix(s);
      const auto clip = [&](hg::Vec3 p, int r) {
        return m[r * 4] * p.x + m[r * 4 + 1] * p.y + m[r * 4 + 2] * p.z + m[r * 4 + 3];
      };
      double nearest = 2, farthest = -2;
      for (int i = 0; i < 8; ++i) {
        const hg::Vec3 p{s.xlim[i & 1], s.ylim[(i >> 1) & 1], s.zlim[(i >> 2) & 1]};
        const double w = clip(p, 3);
        ASSERT_GT(w, 0);
        const hg::Vec3 px = hg::data_to_pixel(s, p);
        EXPECT_NEAR(20 + (clip(p, 0) / w + 1) / 2 * 500, px.x, 1e-9);
        EXPECT_NEAR(30 + (clip(p, 1) / w + 1) / 2 * 350, px.y, 1e-9);
        const double z = clip(p, 2) / w;
        EXPECT_GT(z, -1);
        EXPECT_LT(z, 1);
        nearest = std::min(nearest, z), farthest = std::max(farthest, z);
      }
      EXPECT_LT(nearest, -0.9);  // the depth range is used, not wasted
      EXPECT_GT(farthest, 0.9);
      // Depth grows away from the camera: the front point of a pick line is nearer.
      const rt::Matrix line = hg::pick_line(s, 200, 200);
      EXPECT_LT(clip(row(line, 0), 2) / clip(row(line, 0), 3),
                clip(row(line, 1), 2) / clip(row(line, 1), 3));
    }
}

// A perspective camera inside the scene picks nothing behind itself.
TEST(Camera, PerspectivePickLineStartsInFrontOfTheEye) {
  hg::ViewState s;
  s.xlim = s.ylim = {-10, 10};
  s.zlim = {0, 5};
  s.projection = hg::Projection::Perspective;
  hg::camtarget(s, {0, 5, 1.7});
  hg::campos(s, {0, 0, 1.7});
  hg::camup(s, {0, 0, 1});
  hg::camva(s, 60);
  const rt::Matrix line = hg::pick_line(s, 200, 200);
  EXPECT_GT(line(0, 1), 0);  // front point ahead of the eye at y = 0
  EXPECT_NEAR(line(0, 0), 0, 1e-12);
  EXPECT_NEAR(line(0, 2), 1.7, 1e-12);
  EXPECT_NEAR(line(1, 1), 10, 1e-9);  // back point on the far side of the box
}

}  // namespace
