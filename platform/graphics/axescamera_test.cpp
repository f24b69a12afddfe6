#include "platform/graphics/axescamera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/observer.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"

namespace {

using hg::Handle;

void expect_vec(const rt::Value& got, hg::Vec3 want, double tol, const std::string& what = "") {
  ASSERT_EQ(got.numel(), 3u) << what;
  EXPECT_NEAR(got[0], want.x, tol) << what;
  EXPECT_NEAR(got[1], want.y, tol) << what;
  EXPECT_NEAR(got[2], want.z, tol) << what;
}

rt::Value row3(double x, double y, double z) {
  return rt::Value::row({x, y, z});
}

// An axes with limits [-1 1] and the camera fixed by hand at (1, 0, 0), as the 3D windows
// keep theirs.
Handle manual_axes(Handle fig) {
  const rt::Value lim = rt::Value::row({-1, 1});
  return hg::axes(fig, {{"XLim", lim},
                        {"YLim", lim},
                        {"ZLim", lim},
                        {"CameraPosition", row3(1, 0, 0)},
                        {"CameraTarget", row3(0, 0, 0)},
                        {"CameraUpVector", row3(0, 0, 1)},
                        {"CameraViewAngle", 40.0}});
}

TEST(AxesCamera, StandardViewsOnAnAxes) {
  hg::HeadlessApp app;
  const Handle ax = hg::axes(hg::figure());
  const hg::ViewState s = hg::view_state(ax);  // the defaults of a new axes agree
  expect_vec(hg::get(ax, "CameraPosition"), s.camera_position, 1e-5);
  EXPECT_NEAR(hg::get_double(ax, "CameraViewAngle"), s.camera_view_angle, 1e-5);

  hg::view(ax, 3);
  EXPECT_EQ(hg::get(ax, "View"), rt::Value::row({-37.5, 30}));
  EXPECT_EQ(hg::get_string(ax, "CameraPositionMode"), "auto");
  EXPECT_EQ(hg::get_string(ax, "CameraViewAngleMode"), "auto");
  expect_vec(hg::get(ax, "CameraUpVector"), {0, 0, 1}, 0);
  const hg::Vec3 d = hg::view_direction(-37.5, 30);
  expect_vec(hg::get(ax, "CameraPosition"), hg::Vec3{0.5, 0.5, 0.5} + 5 * std::sqrt(3.0) * d,
             1e-12);

  hg::view(ax, 2);
  EXPECT_EQ(hg::get(ax, "View"), rt::Value::row({0, 90}));
  expect_vec(hg::get(ax, "CameraUpVector"), {0, 1, 0}, 1e-15);
  EXPECT_THROW(hg::view(hg::figure(), 2), rt::RuntimeError);
}

TEST(AxesCamera, OrbitKeepsTargetAndAngle) {
  struct Case {
    const char* xdir;
    const char* zdir;
    hg::Vec3 after;
  };
  for (const Case& c : {Case{"normal", "normal", {0, 1, 0}},
                        {"reverse", "normal", {0, -1, 0}},
                        {"reverse", "reverse", {0, 1, 0}}}) {
    hg::HeadlessApp app;
    const Handle ax = manual_axes(hg::figure());
    hg::set(ax, {{"XDir", c.xdir}, {"ZDir", c.zdir}});
    hg::camorbit(ax, 90, 0, "data", "z");
    expect_vec(hg::get(ax, "CameraPosition"), c.after, 1e-12, c.xdir);
    expect_vec(hg::get(ax, "CameraTarget"), {0, 0, 0}, 0, c.xdir);
    EXPECT_EQ(hg::get_double(ax, "CameraViewAngle"), 40.0);
    EXPECT_EQ(hg::get_string(ax, "CameraPositionMode"), "manual");
    EXPECT_EQ(hg::get_string(ax, "CameraViewAngleMode"), "manual");
  }
  hg::HeadlessApp app;
  const Handle ax = manual_axes(hg::figure());
  EXPECT_THROW(hg::camorbit(ax, 10, 0, "data", "w"), rt::RuntimeError);
  expect_vec(hg::get(ax, "CameraPosition"), {1, 0, 0}, 0);
}

TEST(AxesCamera, ZoomDollyAndPick) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  const Handle ax = manual_axes(fig);
  hg::camzoom(ax, 1.7);
  EXPECT_LT(hg::get_double(ax, "CameraViewAngle"), 40.0);
  hg::camzoom(ax, 1 / 1.7);
  EXPECT_NEAR(hg::get_double(ax, "CameraViewAngle"), 40.0, 1e-12);

  const hg::Rect r = hg::pixel_position(ax);
  const double cx = r[0] + r[2] / 2, cy = r[1] + r[3] / 2;
  const rt::Value line = hg::axes_pick_line(ax, cx, cy);
  ASSERT_EQ(line.rows(), 2u);
  ASSERT_EQ(line.cols(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {  // along the x axis through the target
    EXPECT_NEAR(line.at(i, 1), 0, 1e-12);
    EXPECT_NEAR(line.at(i, 2), 0, 1e-12);
  }
  EXPECT_NEAR(line.at(0, 0), 1, 1e-12);  // front face of the box, towards the camera
  EXPECT_NEAR(line.at(1, 0), -1, 1e-12);

  hg::camdolly(ax, 10, 0, 0, "MoveTarget", "pixels");
  const rt::Value t = hg::get(ax, "CameraTarget");
  EXPECT_NEAR(t[0], 0, 1e-12);
  EXPECT_GT(t[1], 0);  // the camera's right, seen from +x towards the origin, is +y
  EXPECT_NEAR(hg::get(ax, "CameraPosition")[1], t[1], 1e-12);
  EXPECT_THROW(hg::camdolly(ax, 1, 0, 0, "keeptarget", "pixels"), rt::RuntimeError);
  EXPECT_THROW(hg::camdolly(ax, 1, 0, 0, "movetarget", "inches"), rt::RuntimeError);
}

TEST(AxesCamera, LookAtObjects) {
  hg::HeadlessApp app;
  const Handle ax = hg::axes(
      hg::figure(), {{"XLim", rt::Value::row({0, 100})}, {"YLim", rt::Value::row({0, 100})}});
  hg::view(ax, 3);
  const Handle p =
      hg::patch(ax, {{"Vertices", rt::Matrix({{10, 10, 0}, {20, 10, 0}, {20, 30, 4}}).to_value()},
                     {"Faces", rt::Value::row({1, 2, 3})}});
  hg::line(ax, {{"XData", rt::Value::row({50, 60})}, {"YData", rt::Value::row({50, 70})}});
  hg::camlookat(ax, {p});
  expect_vec(hg::get(ax, "CameraTarget"), {15, 20, 2}, 1e-12);
  hg::camlookat(ax);  // every child: the patch and the line
  expect_vec(hg::get(ax, "CameraTarget"), {35, 40, 2}, 1e-12);
  const rt::Value before = hg::get(ax, "CameraPosition");
  hg::camlookat(ax, {hg::light(ax)});  // nothing with data: no change
  EXPECT_EQ(hg::get(ax, "CameraPosition"), before);

  const Handle im =
      hg::image(ax, {{"XData", rt::Value::row({1, 8})}, {"YData", rt::Value::row({2, 5})}});
  const hg::Bounds b = hg::data_bounds(im);
  EXPECT_EQ(b.lo, (hg::Vec3{1, 2, 0}));
  EXPECT_EQ(b.hi, (hg::Vec3{8, 5, 0}));
}

// The kept bounds (read by the renderer and the automatic limits) follow every change of the
// vertices, including a table of the same size, and leave out rows with a non-finite number.
TEST(AxesCamera, KeptDataBoundsFollowTheVertices) {
  hg::HeadlessApp app;
  const Handle ax = hg::axes(hg::figure());
  const Handle p =
      hg::patch(ax, {{"Vertices", rt::Matrix({{0, 0, 0}, {2, 0, 0}, {2, 3, 1}}).to_value()},
                     {"Faces", rt::Value::row({1, 2, 3})}});
  EXPECT_EQ(hg::kept_data_bounds(p).hi, (hg::Vec3{2, 3, 1}));
  const double inf = std::numeric_limits<double>::infinity();
  hg::set(p, "Vertices", rt::Matrix({{-1, 5, 0}, {4, 6, inf}, {2, 7, 2}}).to_value());
  const hg::Bounds b = hg::kept_data_bounds(p);
  EXPECT_EQ(b.lo, (hg::Vec3{-1, 5, 0}));
  EXPECT_EQ(b.hi, (hg::Vec3{2, 7, 2}));
  EXPECT_EQ(hg::get(ax, "XLim"), rt::Value::row({-1, 2}));
}

TEST(AxesCamera, LightsFollowTheCamera) {
  hg::HeadlessApp app;
  const Handle ax = manual_axes(hg::figure());
  const Handle head = hg::camlight(ax, "headlight");
  EXPECT_EQ(hg::type_of(head), "light");
  EXPECT_EQ(hg::get_string(head, "Style"), "local");
  expect_vec(hg::get(head, "Position"), {1, 0, 0}, 1e-12);

  const Handle sun = hg::light(ax, {{"Style", "infinite"}});
  EXPECT_EQ(hg::camlight(sun, "left"), sun);
  EXPECT_EQ(hg::get_string(sun, "Style"), "infinite");
  const rt::Value pos = hg::get(sun, "Position");
  EXPECT_LT(pos[1], 0);  // left of a camera on +x looking at the origin is -y
  EXPECT_GT(pos[2], 0);

  hg::camorbit(ax, 90, 0);
  hg::camlight(head, "headlight");
  expect_vec(hg::get(head, "Position"), {0, 1, 0}, 1e-12);
  const std::size_t lights = hg::children(ax).size();
  EXPECT_THROW(hg::camlight(ax, "behind"), rt::RuntimeError);
  EXPECT_EQ(hg::children(ax).size(), lights);

  hg::lightangle(sun, 0, 90);
  expect_vec(hg::get(sun, "Position"), {0, 0, 1}, 1e-15);
}

TEST(AxesCamera, MaterialOnAxesChildren) {
  hg::HeadlessApp app;
  const Handle ax = hg::axes(hg::figure());
  const Handle p = hg::patch(ax), s = hg::surface(ax);
  hg::material(ax, "metal");
  for (Handle h : {p, s}) {
    EXPECT_EQ(hg::get_double(h, "DiffuseStrength"), 0.3);
    EXPECT_EQ(hg::get_double(h, "SpecularExponent"), 25.0);
    EXPECT_EQ(hg::get_double(h, "SpecularColorReflectance"), 0.5);
  }
  hg::material(p, "dull");
  EXPECT_EQ(hg::get_double(p, "SpecularStrength"), 0.0);
  EXPECT_EQ(hg::get_double(s, "SpecularStrength"), 1.0);
  EXPECT_THROW(hg::material(p, "plastic"), rt::RuntimeError);
  EXPECT_EQ(hg::get_double(p, "SpecularStrength"), 0.0);
}

TEST(AxesCamera, RotateDrawnData) {
  hg::HeadlessApp app;
  const Handle ax =
      hg::axes(hg::figure(), {{"XLim", rt::Value::row({0, 4})}, {"YLim", rt::Value::row({0, 2})}});
  const Handle p = hg::patch(ax, {{"Vertices", rt::Matrix({{2, 1}, {3, 1}}).to_value()},
                                  {"Faces", rt::Value::row({1, 2})}});
  hg::rotate(p, {0, 0, 1}, 90, {2, 1, 0});
  const rt::Matrix v = rt::Matrix::from_value(hg::get(p, "Vertices"));
  ASSERT_EQ(v.cols, 3u);
  EXPECT_NEAR(v(1, 0), 2, 1e-15);
  EXPECT_NEAR(v(1, 1), 2, 1e-15);

  // A line without z turns about the centre of the plot box (2, 1, 0.5) by default.
  const Handle l =
      hg::line(ax, {{"XData", rt::Value::row({3, 2})}, {"YData", rt::Value::row({1, 1})}});
  hg::rotate(l, {0, 0, 1}, 180);
  EXPECT_NEAR(hg::get(l, "XData")[0], 1, 1e-15);
  EXPECT_NEAR(hg::get(l, "YData")[0], 1, 1e-15);
  EXPECT_EQ(hg::get(l, "ZData").numel(), 2u);

  // A surface given by vectors becomes grids.
  const Handle s = hg::surface(ax, {{"XData", rt::Value::row({0, 1})},
                                    {"YData", rt::Value::row({0, 1, 2})},
                                    {"ZData", rt::Value::zeros({3, 2})}});
  hg::rotate(s, hg::rotation_axis(0, 0), 90, {0, 0, 0});  // about x: y goes to z
  const rt::Value z = hg::get(s, "ZData"), x = hg::get(s, "XData");
  EXPECT_EQ(x.rows(), 3u);
  EXPECT_EQ(x.cols(), 2u);
  EXPECT_NEAR(z.at(2, 0), 2, 1e-15);
  EXPECT_THROW(hg::rotate(ax, {0, 0, 1}, 10), rt::RuntimeError);
  EXPECT_THROW(hg::rotate(hg::ancestor_figure(ax), {0, 0, 1}, 10), rt::RuntimeError);
}

// Plain property sets leave automatic values stale until the camera is refreshed; a refresh
// of an up-to-date axes writes nothing.
TEST(AxesCamera, RefreshAfterPlainSets) {
  hg::HeadlessApp app;
  const Handle ax = hg::axes(hg::figure());
  hg::set(ax, {{"XLim", rt::Value::row({0, 10})}, {"CameraTargetMode", "auto"}});
  hg::refresh_camera(ax);
  expect_vec(hg::get(ax, "CameraTarget"), {5, 0.5, 0.5}, 0);
  EXPECT_EQ(hg::get_string(ax, "CameraTargetMode"), "auto");
  expect_vec(hg::get(ax, "DataAspectRatio"), {10, 1, 1}, 1e-12);

  struct Counter : hg::Observer {
    int n = 0;
    void changed(Handle, std::string_view) override { ++n; }
  } counter;
  hg::add_observer(&counter);
  hg::refresh_camera(ax);
  hg::remove_observer(&counter);
  EXPECT_EQ(counter.n, 0);
}

// In the plan view the camera's pick line is the one of the 2-D transform of the events, so
// that CurrentPoint does not change when it is routed through the camera.
TEST(AxesCamera, PlanPickLineAgreesWithTheEvents) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  const Handle ax = hg::axes(fig, {{"XLim", rt::Value::row({-20, 60})},
                                   {"YLim", rt::Value::row({5, 6})},
                                   {"ZLim", rt::Value::row({-1, 3})},
                                   {"YDir", "reverse"}});
  const hg::Rect r = hg::pixel_position(ax);
  for (double fx : {r[0], r[0] + 0.3 * r[2], r[0] + r[2]})
    for (double fy : {r[1], r[1] + 0.8 * r[3]}) {
      const rt::Value mine = hg::axes_pick_line(ax, fx, fy), events = hg::pick_line(ax, fx, fy);
      for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(mine[i], events[i], 1e-9) << fx << " " << fy;
    }
}

}  // namespace

namespace {

// Presses are hit-tested with the camera the renderer draws with: in a 3-D view the press
// on the pixel where a wall is seen lands on that wall, and CurrentPoint passes through it.
TEST(AxesCamera, PressesHitWhatA3DViewShows) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  const Handle ax = hg::axes(fig, {{"XLim", rt::Value::row({0, 10})},
                                   {"YLim", rt::Value::row({0, 10})},
                                   {"ZLim", rt::Value::row({0, 10})}});
  hg::view(ax, 3);
  int hits = 0;
  // A wall across x = 5 from y 4 to 6 and z 4 to 6, and the ground below it.
  const Handle ground = hg::patch(ax, {{"Vertices", rt::Matrix({{0, 0, 0}, {10, 0, 0}, {10, 10, 0},
                                                                 {0, 10, 0}}).to_value()},
                                       {"Faces", rt::Value::row({1, 2, 3, 4})}});
  const Handle wall = hg::patch(ax, {{"Vertices", rt::Matrix({{5, 4, 4}, {5, 6, 4}, {5, 6, 6},
                                                               {5, 4, 6}}).to_value()},
                                     {"Faces", rt::Value::row({1, 2, 3, 4})},
                                     {"ButtonDownFcn", hg::Callback([&] { ++hits; }, "hit")}});
  (void)ground;
  const hg::Vec3 px = hg::data_to_pixel(hg::view_state(ax), {5, 5, 5});
  hg::press(fig, {px.x, px.y});
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(hg::get(fig, "CurrentObject").scalar(), wall);

  // The pick line runs from front to back through the wall's centre.
  const rt::Value cp = hg::get(ax, "CurrentPoint");
  const hg::Vec3 a{cp.at(0, 0), cp.at(0, 1), cp.at(0, 2)}, b{cp.at(1, 0), cp.at(1, 1), cp.at(1, 2)};
  const hg::Vec3 d = b - a, w = hg::Vec3{5, 5, 5} - a;
  EXPECT_NEAR(hg::norm(hg::cross(d, w)) / hg::norm(d), 0.0, 1e-6);
}

}  // namespace

namespace {

// A plain set keeps the automatic camera current: View places the camera as view() does,
// and new limits move the automatic target.
TEST(AxesCamera, PlainSetsKeepTheAutomaticCameraCurrent) {
  hg::HeadlessApp app;
  const Handle ax = hg::axes(hg::figure());
  const Handle other = hg::axes(hg::figure());
  hg::view(other, -37.5, 30);
  hg::set(ax, "View", rt::Value::row({-37.5, 30}));
  for (const char* p : {"CameraPosition", "CameraTarget", "CameraUpVector", "CameraViewAngle"})
    EXPECT_EQ(hg::get(ax, p), hg::get(other, p)) << p;
  hg::set(ax, "xlim", rt::Value::row({0, 10}));
  expect_vec(hg::get(ax, "CameraTarget"), {5, 0.5, 0.5}, 1e-12);
  // A camera the user placed stays where it is.
  hg::set(ax, "CameraPosition", rt::Value::row({20, 20, 20}));
  hg::set(ax, "YLim", rt::Value::row({0, 4}));
  expect_vec(hg::get(ax, "CameraPosition"), {20, 20, 20}, 0);
}

}  // namespace

namespace {

// Automatic limits are the model's: what get returns is what the picture and the picking use.
TEST(AxesCamera, AutomaticLimitsFollowTheVisibleData) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  const Handle ax = hg::axes(fig);
  EXPECT_EQ(hg::get(ax, "XLim"), rt::Value::row({0, 1}));  // no data: the stored limits
  int hits = 0;
  const Handle l = hg::line(ax, {{"XData", rt::Value::row({0.13, 0.47})},
                                 {"YData", rt::Value::row({-3, 47})},
                                 {"ButtonDownFcn", hg::Callback([&] { ++hits; }, "hit")}});
  EXPECT_EQ(hg::get(ax, "XLim"), rt::Value::row({0.1, 0.5}));
  EXPECT_EQ(hg::get(ax, "YLim"), rt::Value::row({-10, 50}));
  const Handle far = hg::line(ax, {{"XData", rt::Value::row({0, 3})}, {"YData", rt::Value::row({0, 0})}});
  EXPECT_EQ(hg::get(ax, "XLim"), rt::Value::row({0, 3}));
  hg::set(far, "Visible", "off");
  EXPECT_EQ(hg::get(ax, "XLim"), rt::Value::row({0.1, 0.5}));

  // A press where the line is drawn with those limits lands on it.
  const hg::Vec3 px = hg::data_to_pixel(hg::view_state(ax), {0.3, 22, 0});
  hg::press(fig, {px.x, px.y});
  EXPECT_EQ(hits, 1);
  (void)l;

  // Limits the program sets stay as set.
  hg::set(ax, "XLim", rt::Value::row({-5, 5}));
  EXPECT_EQ(hg::get(ax, "XLim"), rt::Value::row({-5, 5}));
  EXPECT_EQ(hg::get_string(ax, "XLimMode"), "manual");
}

}  // namespace
