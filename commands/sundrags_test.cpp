// The sun and north drags driven by scripted pointer events on a main window, and the north
// dialog answered by script.
#include "commands/sundrags.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "commands/commands_testutil.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "sunchart/compass.hpp"
#include "sunchart/sunchart.hpp"

namespace {

struct SunDrags : gn::testing::CommandsTest {
  // The compass shown, as the start-up draws it.
  void SetUp() override {
    CommandsTest::SetUp();
    rt::Value c = key("Compass");
    c.set(5, 1.0);
    hg::setappdata(fig, "Compass", c);
    gn::compassm(fig, "create");
    saved();
  }
  hg::Handle axes(const char* key) const { return key_handle(key); }
  hg::Handle key_handle(const char* k) const { return key(k).scalar(); }
  hg::Handle sun() const { return control("sun"); }
  // The ring ("compass1") or the needle ("compass2") of the plan's compass.
  hg::Handle part(const char* tag) const {
    return hg::findobj(axes("axes2D"), {{"Tag", rt::Value(tag)}}).at(0);
  }
  std::array<double, 2> marker() const {
    return {hg::get(sun(), "XData").scalar(), hg::get(sun(), "YData").scalar()};
  }
  std::string callback(const char* prop) const { return hg::get_callback(fig, prop).text(); }

  // The pointer moves over a data point of an axes while a button is held.
  void moveTo(hg::Handle ax, double x, double y) const {
    const auto px = hg::data_to_pixels(ax, x, y);
    hg::motion(fig, px[0], px[1]);
  }
  void press(hg::Handle target, bool shift = false) const {
    hg::press_on(target, {0, 0, hg::Button::Left, {.shift = shift}});
  }
  void release() const { hg::release(fig, {0, 0, hg::Button::Left}); }
  std::array<double, 3> compass() const {
    const rt::Value c = key("Compass");
    return {c[0], c[1], c[2]};
  }
  void expectCompass(const std::array<double, 3>& expected) const {
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(compass()[i], expected[i], 1e-9) << i;
  }
  // What the sun state is for the marker's place and the stored north angle.
  void expectSunStateOfMarker() const {
    const auto m = marker();
    const gn::SunState s = gn::sunstate(m[0], m[1], key("NorthAngle").scalar());
    const std::vector<double> d = key("directionS").to_doubles();
    ASSERT_EQ(d.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], s.directionS[i], 1e-12) << i;
  }
};

bool twodecimals(double v) {
  return std::abs(v * 100 - std::round(v * 100)) < 1e-6;
}

TEST_F(SunDrags, SunFollowsThePointerInsideTheBandAndSnapsToItsOutlineOutside) {
  const std::vector<double> xl = key("xlimS").to_doubles(), yl = key("ylimS").to_doubles();
  ASSERT_FALSE(xl.empty());
  const hg::Handle axS = axes("axesS");
  press(sun());
  EXPECT_EQ(callback("WindowButtonMotionFcn"), "gnomara('moveSUN')");
  struct Case { double x, y; bool inside; };
  for (const Case& c : {Case{0.1, -0.2, true}, {0.0, 0.95, false}, {-0.3, -0.1, true},
                        {1.15, 0.0, false}, {0.05, -0.05, true}}) {
    moveTo(axS, c.x, c.y);
    const auto m = marker();
    const rt::Value cp = hg::get(axS, "CurrentPoint");
    const double px = cp.at(0, 0), py = cp.at(0, 1);
    const double tau = key("tauS").scalar(), sigma = key("sigmaS").scalar();
    EXPECT_TRUE(twodecimals(tau) && twodecimals(sigma)) << tau << " " << sigma;
    if (c.inside) {
      EXPECT_NEAR(px, c.x, 1e-6);
      EXPECT_EQ(m, (std::array<double, 2>{px, py}));
    } else {
      // The nearest vertex of the outline, whatever the pointer's exact pixel.
      double best = std::numeric_limits<double>::infinity();
      std::array<double, 2> nearest{};
      for (std::size_t i = 0; i < xl.size(); ++i)
        if (const double d = std::hypot(xl[i] - px, yl[i] - py); d < best)
          best = d, nearest = {xl[i], yl[i]};
      EXPECT_EQ(m, nearest) << c.x << " " << c.y;
    }
    expectSunStateOfMarker();
    EXPECT_NE(hg::get_string(control("DateHeure"), "String"), "");
  }
  release();
  EXPECT_EQ(callback("WindowButtonMotionFcn"), "gnomara('PointerPosition')");
  EXPECT_EQ(callback("WindowButtonUpFcn"), "");
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
}

TEST_F(SunDrags, TheSunCameraKeepsItsDistanceAndLooksFromTheSun) {
  hg::setappdata(fig, "CameraMode", rt::Value("Sun"));
  const hg::Handle ax3 = control("axes3D");
  auto distance = [&] {
    const std::vector<double> p = hg::get(ax3, "CameraPosition").to_doubles(),
                              t = hg::get(ax3, "CameraTarget").to_doubles();
    return std::hypot(p[0] - t[0], p[1] - t[1], p[2] - t[2]);
  };
  const double L = distance();
  press(sun());
  for (const auto& [x, y] : {std::pair{0.2, -0.3}, {-0.4, -0.1}}) {
    moveTo(axes("axesS"), x, y);
    EXPECT_NEAR(distance(), L, 1e-9 * L);
    const std::vector<double> p = hg::get(ax3, "CameraPosition").to_doubles(),
                              t = hg::get(ax3, "CameraTarget").to_doubles(),
                              d = key("directionS").to_doubles();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR((p[i] - t[i]) / L, d[i], 1e-9);
  }
  release();
  // An inactive sun leaves the camera alone.
  hg::setappdata(fig, "ActiveSun", rt::Value(0));
  const rt::Value before = hg::get(ax3, "CameraPosition");
  press(sun());
  moveTo(axes("axesS"), 0.1, -0.1);
  EXPECT_EQ(hg::get(ax3, "CameraPosition"), before);
  release();
}

TEST(NeedleAngle, QuartersAndNoDirection) {
  struct Case { double dx, dy, previous, angle; };
  for (const Case& c : {Case{0, 2, 7, 0}, {3, 0, 7, 90}, {0, -1, 7, 180}, {-1, 0, 7, 270},
                        {-1, -1, 7, 225}, {1, 1, 7, 45}, {0, 0, 33.5, 33.5}})
    EXPECT_NEAR(gn::needleangle(c.dx, c.dy, c.previous), c.angle, 1e-12) << c.dx << " " << c.dy;
}

TEST(RingDrag, ResizeKeepsAtLeastHalfAMetreAndMoveKeepsTheRadius) {
  using A = std::array<double, 3>;
  EXPECT_EQ(gn::ringdrag({10, -10, 2}, true, 10.2, -10), (A{10, -10, 0.5}));
  EXPECT_EQ(gn::ringdrag({10, -10, 2}, true, 13, -6), (A{10, -10, 5}));
  EXPECT_EQ(gn::ringdrag({10, -10, 2}, false, 3, 4), (A{3, 4, 2}));
}

TEST_F(SunDrags, NeedleDragTurnsNorthAndItsReleaseLeavesTheSunDirectionConsistent) {
  const auto c = compass();
  const hg::Handle ax2 = axes("axes2D");
  expectSunStateOfMarker();
  press(part("compass2"));
  EXPECT_EQ(callback("WindowButtonMotionFcn"), "gnomara('moveCO')");
  moveTo(ax2, c[0], c[1] - c[2]);  // straight down the plan
  EXPECT_NEAR(key("NorthAngle").scalar(), 180, 1e-9);
  EXPECT_EQ(hg::get_string(control("indicateurM"), "String"), " 180.0 ° ");
  moveTo(ax2, c[0] - c[2], c[1] - 0.5 * c[2]);  // lower left
  const double north = key("NorthAngle").scalar();
  EXPECT_GT(north, 180);
  EXPECT_LT(north, 270);
  // The release action, run without a pointer release (as a key ending the drag does).
  hg::call("gnomara", {rt::Value("endmoveCO")});
  expectSunStateOfMarker();
  EXPECT_TRUE(modified());
  EXPECT_EQ(hg::get_string(control("indicateurM"), "String"), "--");
  EXPECT_EQ(callback("WindowButtonMotionFcn"), "gnomara('PointerPosition')");
  EXPECT_EQ(callback("WindowButtonUpFcn"), "");
}

TEST_F(SunDrags, RingDragMovesOrResizesTheCompass) {
  const double R = compass()[2];
  const hg::Handle ax2 = axes("axes2D");
  // A plain press moves its centre to the pointer, clamped to the plan.
  press(part("compass1"));
  moveTo(ax2, 1, -2);
  expectCompass({1, -2, R});
  moveTo(ax2, 1e6, 0.5);
  EXPECT_EQ(compass()[0], hg::get(ax2, "XLim")[1]);
  moveTo(ax2, 0, 0);
  EXPECT_EQ(key("NorthAngle").scalar(), 0);
  release();
  EXPECT_TRUE(modified());
  saved();
  // A shift press resizes it to the pointer's distance; the drawing keeps the radius within
  // its bounds for the plan's size.
  press(part("compass1"), true);
  moveTo(ax2, 1.5, 0);
  expectCompass({0, 0, 1.5});
  moveTo(ax2, 0, 0.2);
  const rt::Value xl = hg::get(ax2, "XLim"), yl = hg::get(ax2, "YLim");
  expectCompass({0, 0, gn::param_compassradius().tmin * std::hypot(xl[1] - xl[0], yl[1] - yl[0])});
  release();
  EXPECT_TRUE(modified());
}

TEST_F(SunDrags, NorthDialogTakesTheFirstNumberAndIgnoresTheRest) {
  struct Case { const char* answer; double north; bool modified; };
  for (const Case& c : {Case{"12, 30", 12, true}, {"12", 12, false}, {"abc", 12, false},
                        {"", 12, false}, {"400", 400, true}}) {
    saved();
    answerDialog(c.answer);
    gn::setnorthangle(fig);
    EXPECT_EQ(key("NorthAngle").scalar(), c.north) << c.answer;
    EXPECT_EQ(modified(), c.modified) << c.answer;
    expectSunStateOfMarker();
  }
  // A right press on the needle opens the dialog at once; cancelling changes nothing.
  saved();
  app.whenWaiting([this] { app.click(app.byTag("Cancel")); });
  hg::press_on(part("compass2"), {0, 0, hg::Button::Right});
  EXPECT_EQ(key("NorthAngle").scalar(), 400);
  EXPECT_FALSE(modified());
}

}  // namespace
