#include "commands/viewdrags.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "commands/commands_testutil.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/graphics/events.hpp"

namespace {

constexpr double kDeg = std::numbers::pi / 180;

hg::Vec3 vec3(const rt::Value& v) {
  return {v[0], v[1], v[2]};
}

TEST(ViewDragMath, OffsetAndZoomFraction) {
  const std::array<double, 2> d = gn::dragoffset({500, 400}, {600, 390}, {1000, 700}, 500);
  EXPECT_DOUBLE_EQ(d[0], -50);                 // right: negative
  EXPECT_NEAR(d[1], 500.0 * 10 / 700, 1e-12);  // down: positive
  struct Case {
    double dy, q;
  };
  for (const Case& c : {Case{-500.0 * 10 / 700, 500.0 * 10 / 700 / 70},
                        {0, 0},
                        {-70, 0.9},
                        {-63, 0.9},
                        {63, -0.9},
                        {1e6, -0.9},
                        {35, -0.5}})
    EXPECT_NEAR(gn::zoomfraction(c.dy), c.q, 1e-12) << c.dy;
}

TEST(ViewDragMath, CamZoom2MagnifiesThroughTheViewAngle) {
  hg::HeadlessApp app;
  const hg::Handle ax = hg::axes(hg::figure(), {{"View", rt::Value::row({30, 20})}});
  struct Case {
    double angle, zf, expected;
  };
  for (const Case& c :
       {Case{60, 2, 32.2042}, {60, 1, 60}, {10, 0.5, 19.8500}, {120, 1.9, 84.7050}}) {
    hg::set(ax, "CameraViewAngle", c.angle);
    gn::camzoom2(ax, c.zf);
    EXPECT_NEAR(hg::get_double(ax, "CameraViewAngle"), c.expected, 5e-4) << c.angle << " " << c.zf;
  }
  // A camera standing on its target zooms as well.
  hg::set(ax, {{"CameraPosition", rt::Value::row({1, 1, 1})},
               {"CameraTarget", rt::Value::row({1, 1, 1})},
               {"CameraViewAngle", 60}});
  gn::camzoom2(ax, 2);
  EXPECT_NEAR(hg::get_double(ax, "CameraViewAngle"), 32.2042, 5e-4);
  EXPECT_THROW(gn::camzoom2(ax, 0), rt::RuntimeError);
}

// A main window 1000 x 700 pixels whose drag pressed at (500, 350).
struct ViewDrag : gn::testing::CommandsTest {
  hg::Handle ax2 = NAN, ax3 = NAN;
  static constexpr double kW = 1000, kH = 700;

  void SetUp() override {
    CommandsTest::SetUp();
    hg::set(fig, "Position", rt::Value::row({10, 10, kW, kH}));
    ax2 = key("axes2D").scalar();
    ax3 = key("axes3D").scalar();
    hg::set(ax2, {{"XLim", rt::Value::row({-100, 100})}, {"YLim", rt::Value::row({0, 50})}});
    hg::set(ax3, {{"CameraPosition", rt::Value::row({0, -100, 20})},
                  {"CameraTarget", rt::Value::row({0, 0, 20})},
                  {"CameraUpVector", rt::Value::row({0, 0, 1})},
                  {"CameraViewAngle", 10}});
  }
  // The press: what the start of a view drag keeps, and the motion action it installs.
  void press(const char* action) {
    hg::setappdata(fig, "lastcp", rt::Value::row({500, 350}));
    hg::setappdata(fig, "cameratarget", hg::get(ax3, "CameraTarget"));
    hg::setappdata(fig, "cameraviewangle", hg::get(ax3, "CameraViewAngle"));
    hg::set(fig, "WindowButtonMotionFcn", std::string("gnomara('") + action + "')");
  }
  void moveto(double x, double y) { hg::motion(fig, x, y); }
  std::array<double, 2> lim(const char* name) const {
    const rt::Value v = hg::get(ax2, name);
    return {v[0], v[1]};
  }
  hg::Vec3 camera(const char* name) const { return vec3(hg::get(ax3, name)); }
};

TEST_F(ViewDrag, PlanPanFollowsThePointerStepByStep) {
  hg::set(ax2, "XLim", rt::Value::row({-100, 100}));  // 200 m in 1000 pixels
  press("Move2D");
  moveto(600, 350);  // 100 pixels right: the plan follows by 20 m
  EXPECT_NEAR(lim("XLim")[0], -120, 1e-9);
  EXPECT_NEAR(lim("XLim")[1], 80, 1e-9);
  EXPECT_EQ(lim("YLim"), (std::array<double, 2>{0, 50}));
  EXPECT_EQ(key("lastcp"), rt::Value::row({600, 350}));
  moveto(600, 490);  // then 140 pixels up (a fifth of the height): a fifth of 50 m down
  EXPECT_NEAR(lim("XLim")[0], -120, 1e-9);
  EXPECT_NEAR(lim("YLim")[0], -10, 1e-9);
  EXPECT_NEAR(lim("YLim")[1], 40, 1e-9);
  EXPECT_TRUE(app.errors().empty());
  EXPECT_FALSE(modified());
}

TEST_F(ViewDrag, PlanZoomScalesAboutTheViewCentre) {
  struct Case {
    double dy, q;  // pixels up, expected zoom fraction
  };
  for (const Case& c :
       {Case{10, 500.0 * 10 / 700 / 70}, {-10, -500.0 * 10 / 700 / 70}, {200, 0.9}, {-200, -0.9}}) {
    hg::set(ax2, {{"XLim", rt::Value::row({-100, 100})}, {"YLim", rt::Value::row({0, 50})}});
    press("Zoom2D");
    moveto(520, 350 + c.dy);  // sideways motion does not matter
    EXPECT_NEAR(lim("XLim")[0], -100 * (1 - c.q), 1e-9) << c.dy;
    EXPECT_NEAR(lim("XLim")[1], 100 * (1 - c.q), 1e-9) << c.dy;
    EXPECT_NEAR(lim("YLim")[0], 25 - 25 * (1 - c.q), 1e-9) << c.dy;
    EXPECT_NEAR(lim("YLim")[1], 25 + 25 * (1 - c.q), 1e-9) << c.dy;
    EXPECT_EQ(key("lastcp"), rt::Value::row({520, 350 + c.dy}));
  }
}

TEST_F(ViewDrag, PlanReleaseRestoresTheReadoutAndRedrawsTheGrid) {
  hg::setappdata(fig, "GridSize", rt::Value(10.0));
  press("Move2D");
  hg::set(fig, "WindowButtonUpFcn", "gnomara('EndZoomMove')");
  moveto(450, 350);
  const rt::Value before =
      hg::get(hg::getappdata(fig, "handles").field("grille").scalar(), "XData");
  hg::release(fig, hg::PointerEvent(450, 350));
  EXPECT_EQ(hg::get_string(fig, "WindowButtonMotionFcn"), "gnomara('PointerPosition')");
  const rt::Value grid = hg::get(hg::getappdata(fig, "handles").field("grille").scalar(), "XData");
  EXPECT_FALSE(grid == before);  // the grid now covers the shifted view
  EXPECT_NEAR(grid.to_doubles().back(), 110, 1e-9);
}

TEST_F(ViewDrag, ZoomAndOrbitAndPanOfThe3DView) {
  press("Zoom3D");
  moveto(500, 360);  // 10 pixels up
  const double q = 500.0 * 10 / 700 / 70;
  EXPECT_NEAR(hg::get_double(ax3, "CameraViewAngle"),
              2 * std::atan(std::tan(5 * kDeg) / (1 + q)) / kDeg, 1e-9);
  EXPECT_EQ(key("lastcp"), rt::Value::row({500, 360}));

  press("Rotate3D");
  moveto(510, 350);  // 10 pixels right: 5 degrees about the vertical through the target
  const hg::Vec3 v = camera("CameraPosition") - camera("CameraTarget");
  EXPECT_NEAR(hg::norm(v), 100, 1e-9);
  EXPECT_NEAR(std::abs(std::atan2(v.x, -v.y)) / kDeg, 5, 1e-9);
  EXPECT_NEAR(v.z, 0, 1e-9);
  EXPECT_EQ(camera("CameraTarget"), (hg::Vec3{0, 0, 20}));

  press("Move3D");
  const hg::Vec3 p0 = camera("CameraPosition"), t0 = camera("CameraTarget");
  moveto(490, 340);
  const hg::Vec3 dp = camera("CameraPosition") - p0, dt = camera("CameraTarget") - t0;
  EXPECT_GT(hg::norm(dp), 0);
  EXPECT_NEAR(hg::norm(dp - dt), 0, 1e-9);     // position and target move together
  EXPECT_NEAR(hg::dot(dp, t0 - p0), 0, 1e-6);  // across the view
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(ViewDrag, CameraAngleFollowsTheOffsetFromThePress) {
  press("CameraAngle");
  moveto(500, 0);  // half the height down: 1 + 10 × 0.5 times wider
  EXPECT_NEAR(hg::get_double(ax3, "CameraViewAngle"), 60, 1e-9);
  moveto(500, 350);  // back at the press point: the press angle exactly
  EXPECT_EQ(hg::get_double(ax3, "CameraViewAngle"), 10);
  moveto(500, 700);  // half the height up: narrowest
  EXPECT_EQ(hg::get_double(ax3, "CameraViewAngle"), 1);
  moveto(500, -1400);  // 260 degrees are drawn 179 wide; moving back narrows again
  EXPECT_EQ(hg::get_double(ax3, "CameraViewAngle"), 179);
  moveto(500, 315);
  EXPECT_NEAR(hg::get_double(ax3, "CameraViewAngle"), 15, 1e-9);
  EXPECT_EQ(key("lastcp"), rt::Value::row({500, 350}));
}

TEST_F(ViewDrag, TurnLeftRightTurnsTheTargetAboutTheCamera) {
  press("TurnLeftRight");
  moveto(600, 300);  // 100 pixels right: 50 degrees to the right, the height ignored
  const hg::Vec3 t = camera("CameraTarget");
  EXPECT_NEAR(t.x, 100 * std::sin(50 * kDeg), 1e-9);
  EXPECT_NEAR(t.y, -100 + 100 * std::cos(50 * kDeg), 1e-9);
  EXPECT_NEAR(t.z, 20, 1e-12);
  EXPECT_EQ(camera("CameraPosition"), (hg::Vec3{0, -100, 20}));
  moveto(500, 350);
  EXPECT_NEAR(hg::norm(camera("CameraTarget") - hg::Vec3{0, 0, 20}), 0, 1e-9);
  // The light follows the camera.
  const hg::Handle light = hg::findall(ax3, {{"Tag", rt::Value("light")}}).front();
  const hg::Vec3 l = vec3(hg::get(light, "Position"));
  EXPECT_NEAR(hg::norm(hg::cross(l, hg::Vec3{0, -1, 0})), 0, 1e-9);
  EXPECT_GT(l.y * -1, 0);
}

TEST_F(ViewDrag, WalkStepsOnEveryMoveByTheOffsetFromThePress) {
  press("MoveForwardBackward");
  moveto(500, 420);  // a tenth of the height up: one unit forward per move
  EXPECT_NEAR(camera("CameraPosition").y, -99, 1e-9);
  moveto(500, 420);
  EXPECT_NEAR(camera("CameraPosition").y, -98, 1e-9);
  EXPECT_NEAR(camera("CameraTarget").y, 2, 1e-9);
  moveto(500, 210);  // below the press point: backwards
  EXPECT_NEAR(camera("CameraPosition").y, -100, 1e-9);
  EXPECT_NEAR(camera("CameraTarget").x, 0, 1e-12);
  EXPECT_EQ(key("lastcp"), rt::Value::row({500, 350}));
}

}  // namespace
