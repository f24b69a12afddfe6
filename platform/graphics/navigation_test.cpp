#include "platform/graphics/navigation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/runtime/errors.hpp"

namespace {

void expect_vec(hg::Vec3 got, hg::Vec3 want, double tol, const std::string& what = "") {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

// An axes with limits [-1 1] on every axis and the camera placed by hand.
hg::ViewState placed_camera(hg::Vec3 position, hg::Vec3 target, hg::Vec3 up = {0, 0, 1}) {
  hg::ViewState s;
  s.xlim = s.ylim = s.zlim = {-1, 1};
  hg::update_camera(s);
  hg::camtarget(s, target);
  hg::campos(s, position);
  hg::camup(s, up);
  return s;
}

TEST(Navigation, OrbitAboutZ) {
  hg::ViewState s = placed_camera({1, 0, 0}, {0, 0, 0});
  hg::camorbit(s, 90, 0);
  expect_vec(s.camera_position, {0, 1, 0}, 1e-12);
  expect_vec(s.camera_target, {0, 0, 0}, 0);
  expect_vec(s.camera_up_vector, {0, 0, 1}, 1e-12);
  EXPECT_NEAR(s.view[0], 180, 1e-9);  // now looking along -y
  hg::camorbit(s, -90, 0, hg::coordsys_from_name("data"), hg::axis_direction("Z"));
  expect_vec(s.camera_position, {1, 0, 0}, 1e-12);
}

// A reversed axis mirrors the picture; the orbit turns the other way in data so that it turns
// the same way on screen. Only the horizontal angle changes sign.
TEST(Navigation, OrbitInLeftHandedAxes) {
  struct Case {
    bool x, y, z;
    hg::Vec3 after;
  };
  const Case cases[] = {{false, false, false, {0, 1, 0}}, {true, false, false, {0, -1, 0}},
                        {true, true, false, {0, 1, 0}},   {false, true, true, {0, 1, 0}},
                        {true, true, true, {0, -1, 0}},   {false, false, true, {0, -1, 0}}};
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.x) + std::to_string(c.y) + std::to_string(c.z);
    hg::ViewState s = placed_camera({1, 0, 0}, {0, 0, 0});
    s.x_reverse = c.x, s.y_reverse = c.y, s.z_reverse = c.z;
    hg::camorbit(s, 90, 0);
    expect_vec(s.camera_position, c.after, 1e-12, what);
    hg::ViewState e = placed_camera({1, 0, 0}, {0, 0, 0});
    e.x_reverse = c.x, e.y_reverse = c.y, e.z_reverse = c.z;
    hg::camorbit(e, 0, 30);
    expect_vec(e.camera_position, {std::cos(M_PI / 6), 0, 0.5}, 1e-12, what);
  }
}

TEST(Navigation, OrbitInElevationCarriesTheUpVectorOverThePole) {
  hg::ViewState s = placed_camera({2, 0, 0}, {0, 0, 0});
  hg::camorbit(s, 0, 90);
  expect_vec(s.camera_position, {0, 0, 2}, 1e-12);
  expect_vec(s.camera_up_vector, {-1, 0, 0}, 1e-12);
  EXPECT_NEAR(s.view[1], 90, 1e-9);
  hg::camorbit(s, 0, 30);  // past the top: the scene is now upside down
  expect_vec(s.camera_position, {-1, 0, std::sqrt(3.0)}, 1e-12);
  EXPECT_LT(s.camera_up_vector.z, 0);
  // Straight above, the horizontal turn spins the view about the line of sight.
  hg::ViewState top = placed_camera({0, 0, 2}, {0, 0, 0}, {0, 1, 0});
  hg::camorbit(top, 90, 0);
  expect_vec(top.camera_position, {0, 0, 2}, 1e-12);
  expect_vec(top.camera_up_vector, {-1, 0, 0}, 1e-12);
}

TEST(Navigation, OrbitInCameraCoordinatesTumbles) {
  // Up vector tilted: the turn is about the screen's vertical, not about z.
  hg::ViewState s = placed_camera({0, -2, 0}, {0, 0, 0}, {1, 0, 1});
  hg::camorbit(s, 90, 0, hg::coordsys_from_name("none"));
  expect_vec(s.camera_position, {std::sqrt(2.0), 0, -std::sqrt(2.0)}, 1e-12);
  EXPECT_NEAR(hg::norm(s.camera_position), 2, 1e-12);
  // A vertical turn raises the camera towards the screen's up and keeps turning past it.
  hg::ViewState t = placed_camera({0, -2, 0}, {0, 0, 0});
  hg::camorbit(t, 0, 135, hg::CoordSys::Camera);
  expect_vec(t.camera_position, {0, std::sqrt(2.0), std::sqrt(2.0)}, 1e-12);
  EXPECT_LT(t.camera_up_vector.z, 0);
}

TEST(Navigation, CamrotateWorksInScaledData) {
  // With y stretched twice, a quarter turn about z keeps the camera on the scaled circle.
  const hg::CameraPose p = hg::camrotate({1, 0, 5}, {0, 0, 5}, {1, 2, 1}, {0, 0, 1}, 90, 0,
                                         hg::CoordSys::Data, {0, 0, 1});
  expect_vec(p.position, {0, 2, 5}, 1e-12);
  expect_vec(p.up, {0, 0, 1}, 1e-12);
}

TEST(Navigation, ZoomAndItsInverse) {
  hg::ViewState s;
  hg::view(s, 3);
  hg::camva(s, 60);
  hg::camzoom(s, 2);
  EXPECT_NEAR(s.camera_view_angle, 2 * std::atan(std::tan(M_PI / 6) / 2) * 180 / M_PI, 1e-12);
  EXPECT_NEAR(s.camera_view_angle, 32.2, 0.05);
  EXPECT_EQ(s.camera_view_angle_mode, hg::Mode::Manual);
  hg::camzoom(s, 0.5);
  EXPECT_NEAR(s.camera_view_angle, 60, 1e-12);
  for (double zf : {0.1, 1.0, 1.9, 7.0}) {
    hg::ViewState t;
    hg::view(t, 3);
    const double a = t.camera_view_angle;
    hg::camzoom(t, zf);
    hg::camzoom(t, 1 / zf);
    EXPECT_NEAR(t.camera_view_angle, a, 1e-12) << zf;
  }
  // Zooming in spreads the picture about the viewport centre.
  hg::ViewState u;
  hg::view(u, 3);
  hg::camva(u, u.camera_view_angle);
  const hg::Vec3 before = hg::data_to_pixel(u, {1, 0, 0});
  hg::camzoom(u, 2);
  const hg::Vec3 after = hg::data_to_pixel(u, {1, 0, 0});
  EXPECT_NEAR(after.x - 200, 2 * (before.x - 200), 1e-9);
  EXPECT_THROW(hg::camzoom(u, 0), rt::RuntimeError);
  EXPECT_THROW(hg::camzoom(u, -2), rt::RuntimeError);
}

// A pan by pixels brings the point that was under (cx + dx, cy + dy) to the centre.
TEST(Navigation, DollyByPixelsFollowsThePointer) {
  for (hg::Projection proj : {hg::Projection::Orthographic, hg::Projection::Perspective}) {
    hg::ViewState s;
    s.xlim = {0, 50};
    s.viewport = {0, 0, 600, 300};
    s.projection = proj;
    hg::view(s, 30, 40);
    hg::camva(s, s.camera_view_angle);  // fixed, as the program keeps it during drags
    const hg::Vec3 view_dir = s.camera_target - s.camera_position;
    const hg::Vec3 aim = s.camera_target + hg::Vec3{0, 0, 0};
    // The point under the pointer in the plane of the target (nearer or farther points
    // shift by parallax in perspective).
    const rt::Matrix line = hg::pick_line(s, 300 + 40, 150 - 25);
    const hg::Vec3 a{line(0, 0), line(0, 1), line(0, 2)}, b{line(1, 0), line(1, 1), line(1, 2)};
    const auto box = [&](hg::Vec3 p) { return hg::data_to_box(s, p); };
    const hg::Vec3 sight = box(s.camera_target) - box(s.camera_position);
    const double t =
        hg::dot(box(s.camera_target) - box(a), sight) / hg::dot(box(b) - box(a), sight);
    const hg::Vec3 spot = a + t * (b - a);
    hg::camdolly(s, 40, -25, 0, hg::DollyTarget::MoveTarget, hg::DollyUnits::Pixels);
    const hg::Vec3 px = hg::data_to_pixel(s, spot);
    EXPECT_NEAR(px.x, 300, 1e-6);
    EXPECT_NEAR(px.y, 150, 1e-6);
    expect_vec(s.camera_target - s.camera_position, view_dir, 1e-9);  // same direction, distance
    EXPECT_GT(hg::norm(s.camera_target - aim), 0);
  }
}

TEST(Navigation, DollyUnitsAndTargetModes) {
  hg::ViewState s = placed_camera({0, -4, 0}, {0, 0, 0});
  hg::camdolly(s, 1, 2, 3, hg::DollyTarget::MoveTarget, hg::DollyUnits::Data);
  expect_vec(s.camera_position, {1, -2, 3}, 1e-12);
  expect_vec(s.camera_target, {1, 2, 3}, 1e-12);

  hg::ViewState f = placed_camera({0, -4, 0}, {0, 0, 0});
  hg::camdolly(f, 0, 0, 0.5, hg::DollyTarget::FixTarget);  // half way towards the target
  expect_vec(f.camera_position, {0, -2, 0}, 1e-12);
  expect_vec(f.camera_target, {0, 0, 0}, 0);
  EXPECT_EQ(f.camera_target_mode, hg::Mode::Manual);

  hg::ViewState c = placed_camera({0, -4, 0}, {0, 0, 0});
  hg::camva(c, 90);  // half width of the view at the target: 4
  hg::camdolly(c, 1, 0, 0);
  expect_vec(c.camera_position, {4, -4, 0}, 1e-9);
  expect_vec(c.camera_target, {4, 0, 0}, 1e-9);
}

TEST(Navigation, LookAtFramesTheBox) {
  for (hg::Projection proj : {hg::Projection::Orthographic, hg::Projection::Perspective}) {
    hg::ViewState s;
    s.xlim = {-100, 100};
    s.ylim = {-100, 100};
    s.zlim = {0, 50};
    s.projection = proj;
    hg::view(s, 3);
    const hg::Vec3 dir = hg::normalized(s.camera_position - s.camera_target);
    const double angle = s.camera_view_angle;
    hg::Bounds b;
    b.add(hg::Vec3{10, 20, 0});
    b.add(hg::Vec3{14, 21, 3});
    hg::camlookat(s, b);
    expect_vec(s.camera_target, {12, 20.5, 1.5}, 1e-12);
    expect_vec(hg::normalized(s.camera_position - s.camera_target), dir, 1e-12);
    EXPECT_EQ(s.camera_view_angle, angle);
    EXPECT_EQ(s.camera_view_angle_mode, hg::Mode::Manual);
    double far_out = 0;  // the box fills the view without leaving it
    for (int i = 0; i < 8; ++i) {
      const hg::Vec3 p = hg::data_to_pixel(
          s, {i & 1 ? b.hi.x : b.lo.x, i & 2 ? b.hi.y : b.lo.y, i & 4 ? b.hi.z : b.lo.z});
      EXPECT_GE(p.x, 0);
      EXPECT_LE(p.x, 400);
      EXPECT_GE(p.y, 0);
      EXPECT_LE(p.y, 400);
      far_out = std::max({far_out, std::abs(p.x - 200), std::abs(p.y - 200)});
    }
    EXPECT_GT(far_out, 100);
  }
  hg::ViewState s;
  hg::view(s, 3);
  const hg::ViewState before = s;
  hg::camlookat(s, hg::Bounds{});
  EXPECT_EQ(s.camera_position, before.camera_position);
  EXPECT_EQ(s.camera_position_mode, hg::Mode::Auto);
}

TEST(Navigation, BoundsSkipUndefinedPoints) {
  const double nan = std::nan("");
  const hg::Bounds b = hg::bounds_of(rt::Matrix({{1, 5, 2}, {nan, 100, 100}, {-1, 7, 0}}));
  expect_vec(b.lo, {-1, 5, 0}, 0);
  expect_vec(b.hi, {1, 7, 2}, 0);
  EXPECT_TRUE(hg::bounds_of(rt::Matrix({{nan, 1, 1}})).empty());
  expect_vec(hg::bounds_of(rt::Matrix({{3, 4}})).hi, {3, 4, 0}, 0);
}

TEST(Navigation, CameraLights) {
  hg::ViewState s;
  s.xlim = s.ylim = s.zlim = {-1, 1};
  hg::view(s, 3);
  expect_vec(hg::camlight(s, "headlight"), s.camera_position, 1e-12);
  const double d = hg::norm(s.camera_position - s.camera_target);
  const hg::Vec3 right = hg::camlight(s, "Right"), left = hg::camlight(s, "left");
  EXPECT_NEAR(hg::norm(right - s.camera_target), d, 1e-12);
  // Right of and above the camera, left as its mirror image.
  const hg::Vec3 r_px = hg::data_to_pixel(s, s.camera_target + 1e-3 * (right - s.camera_target));
  const hg::Vec3 l_px = hg::data_to_pixel(s, s.camera_target + 1e-3 * (left - s.camera_target));
  EXPECT_GT(r_px.x, 200);
  EXPECT_GT(r_px.y, 200);
  EXPECT_NEAR(l_px.x - 200, -(r_px.x - 200), 1e-9);
  EXPECT_NEAR(l_px.y, r_px.y, 1e-9);
  // Elevation 30 degrees above the line of sight; azimuth 30 degrees across it as well.
  const hg::Vec3 sight = hg::normalized(s.camera_position - s.camera_target);
  EXPECT_NEAR(hg::dot(sight, hg::normalized(hg::camlight(s, 0, 30) - s.camera_target)),
              std::cos(M_PI / 6), 1e-12);
  EXPECT_NEAR(hg::dot(sight, hg::normalized(right - s.camera_target)), 0.75, 1e-12);
  expect_vec(hg::camlight(s, 0, 0, hg::LightStyle::Infinite), s.camera_position - s.camera_target,
             1e-12);
  EXPECT_THROW(hg::camlight(s, "behind"), rt::RuntimeError);
}

TEST(Navigation, LightAngleMeasuresAsView) {
  expect_vec(hg::lightangle(0, 90), {0, 0, 1}, 1e-15);
  expect_vec(hg::lightangle(0, 0), {0, -1, 0}, 1e-15);
  expect_vec(hg::lightangle(90, 0), {1, 0, 0}, 1e-15);
  expect_vec(hg::lightangle(-37.5, 30), hg::view_direction(-37.5, 30), 0);
}

TEST(Navigation, MaterialPresets) {
  struct Case {
    const char* name;
    double ka, kd, ks, n, sc;
  };
  for (const Case& c : {Case{"default", 0.3, 0.6, 0.9, 10, 1.0},
                        {"shiny", 0.3, 0.6, 0.9, 20, 1.0},
                        {"DULL", 0.3, 0.8, 0.0, 10, 1.0},
                        {"metal", 0.3, 0.3, 1.0, 25, 0.5}}) {
    const hg::Material m = hg::material(c.name);
    EXPECT_EQ(m.ambient_strength, c.ka) << c.name;
    EXPECT_EQ(m.diffuse_strength, c.kd) << c.name;
    EXPECT_EQ(m.specular_strength, c.ks) << c.name;
    EXPECT_EQ(m.specular_exponent, c.n) << c.name;
    EXPECT_EQ(m.specular_color_reflectance, c.sc) << c.name;
  }
  EXPECT_THROW(hg::material("standard"), rt::RuntimeError);
}

TEST(Navigation, AspectRatios) {
  hg::ViewState s;
  s.xlim = {0, 100};
  s.ylim = {0, 10};
  s.zlim = {0, 1};
  hg::update_camera(s);  // automatic: every axis as long as the others
  expect_vec(s.data_aspect_ratio, {100, 10, 1}, 1e-12);
  expect_vec(s.plot_box_aspect_ratio, {1, 1, 1}, 1e-12);
  hg::axis_equal(s);
  expect_vec(s.data_aspect_ratio, {1, 1, 1}, 0);
  expect_vec(s.plot_box_aspect_ratio, {100, 10, 1}, 1e-12);
  EXPECT_FALSE(hg::stretch_to_fill(s));
  hg::daspect(s, {1, 2, 1});
  expect_vec(s.plot_box_aspect_ratio, {100, 5, 1}, 1e-12);
  EXPECT_THROW(hg::daspect(s, {1, 0, 1}), rt::RuntimeError);
  EXPECT_THROW(hg::daspect(s, {1, -1, 1}), rt::RuntimeError);
  expect_vec(s.data_aspect_ratio, {1, 2, 1}, 0);  // a refused ratio changes nothing
  // A manual plot box with automatic data ratio: the data ratio follows.
  hg::ViewState p;
  p.xlim = {0, 100};
  p.ylim = {0, 10};
  p.plot_box_aspect_ratio = {1, 0.5, 1};
  p.plot_box_aspect_ratio_mode = hg::Mode::Manual;
  hg::update_camera(p);
  expect_vec(p.data_aspect_ratio, {100, 20, 1}, 1e-12);
}

TEST(Navigation, SettersRefuseNonsense) {
  hg::ViewState s;
  EXPECT_THROW(hg::camva(s, 0), rt::RuntimeError);
  EXPECT_THROW(hg::camva(s, std::nan("")), rt::RuntimeError);
  EXPECT_THROW(hg::camup(s, {0, 0, 0}), rt::RuntimeError);
  EXPECT_THROW(hg::campos(s, {0, std::nan(""), 0}), rt::RuntimeError);
  EXPECT_THROW(hg::view(s, INFINITY, 0), rt::RuntimeError);
  EXPECT_THROW(hg::axis_direction("w"), rt::RuntimeError);
  EXPECT_EQ(s.camera_view_angle_mode, hg::Mode::Auto);
  // A very wide angle (the angle drag may ask for one) is kept and still draws.
  hg::camva(s, 500);
  EXPECT_EQ(s.camera_view_angle, 500);
  EXPECT_TRUE(std::isfinite(hg::data_to_pixel(s, {1, 1, 1}).x));
}

TEST(Navigation, RotateAboutAnAxisThroughAPoint) {
  rt::Matrix v({{2, 1, 0}, {1, 1, 5}});
  hg::rotate(v, {0, 0, 1}, 90, {1, 1, 0});
  EXPECT_NEAR(v(0, 0), 1, 1e-15);
  EXPECT_NEAR(v(0, 1), 2, 1e-15);
  EXPECT_NEAR(v(0, 2), 0, 1e-15);
  EXPECT_NEAR(v(1, 0), 1, 1e-15);  // on the axis: stays
  EXPECT_NEAR(v(1, 2), 5, 1e-15);

  expect_vec(hg::rotation_axis(0, 90), {0, 0, 1}, 1e-15);
  expect_vec(hg::rotation_axis(90, 0), {0, 1, 0}, 1e-15);
  rt::Matrix x({{0, 0}}), y({{1, 0}}), z({{0, 1}});
  hg::rotate(x, y, z, hg::rotation_axis(0, 0), 90, {0, 0, 0});  // about +x: y -> z, z -> -y
  EXPECT_NEAR(z(0, 0), 1, 1e-15);
  EXPECT_NEAR(y(0, 1), -1, 1e-15);
  // A full turn and any turn about a scaled axis give the same points.
  rt::Matrix w({{3, -2, 7}});
  hg::rotate(w, {0, 5, 5}, 360, {1, 2, 3});
  expect_vec({w(0, 0), w(0, 1), w(0, 2)}, {3, -2, 7}, 1e-12);

  EXPECT_THROW(hg::rotate(v, {0, 0, 0}, 10, {}), rt::RuntimeError);
  rt::Matrix three(1, 3);
  EXPECT_THROW(hg::rotate(x, y, three, {0, 0, 1}, 10, {}), rt::RuntimeError);
  rt::Matrix two(3, 2);
  EXPECT_THROW(hg::rotate(two, {0, 0, 1}, 10, {}), rt::RuntimeError);
}

}  // namespace
