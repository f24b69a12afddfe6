/*
 * Tests the sun state first as a function of marker place and north angle, then through a headless
 * chart window. The window tests move the marker or set keys, call an update function, and read
 * the texts and keys it wrote. The last test checks the limits, stacking and properties of the
 * objects that make up the chart.
 */
#include "sunchart/sunchart.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/graphics/testing/headless_app.hpp"
#include "sunchart/chartwindow_testutil.hpp"

namespace {

// The inputs are the marker's place xs, ys and the north angle N; the rest is the expected text,
// the two angles in degrees and the unit direction.
struct Expect {
  double xs, ys, N;
  const char* bearing;
  double thetaS, phiS, dx, dy, dz;
};

// The radius follows tan((90 - elevation) / 2): 0.414214 is tan(22.5°), hence elevation 45. thetaS
// is the marker's anticlockwise angle from East, in 0..360, plus 90, so South gives 270 + 90 = 360
// and (0.0005, -0.0005) gives 315 + 90 = 405. On the horizon phiS is 0.1 rather than 0, and dz is
// sin(0.1°) = 0.001745, while the text still reads 0.
TEST(SunState, FromTheMarkerAndTheNorthAngle) {
  for (const Expect& c :
       {Expect{0, -0.414214, 0, "(180°,45°) ", 360, 45, 0, -0.707107, 0.707107},
        {0, -0.414214, 30, "(180°,45°) ", 360, 45, -0.353553, -0.612372, 0.707107},
        {1, 0, 0, "(90°,0°) ", 90, 0.1, 0.999998, 0, 0.001745},
        {1, 0, 90, "(90°,0°) ", 90, 0.1, 0, -0.999998, 0.001745},
        {0, 0, 0, "(0°,90°) ", 90, 90, 0, 0, 1},
        {-0.5, 0.5, 0, "(315°,19°) ", 225, 19.4712, -0.666667, 0.666667, 0.333333},
        // Near the zenith the bearing reads 0 whatever the azimuth.
        {0.0005, -0.0005, 0, "(0°,90°) ", 405, 89.9190, 0.001, -0.001, 0.999999},
        // 0.3° West of North at 80°: rounded to 360, the bearing reads 0.
        {-0.00045809, 0.08748746, 0, "(0°,80°) ", 180.3, 80, -0.000909, 0.173646, 0.984808},
        // Just below the horizon, East: the elevation rounds to 0, never to -0.
        {1.001, 0, 0, "(90°,0°) ", 90, 0.1, 0.999998, 0, 0.001745}}) {
    const gn::SunState s = gn::sunstate(c.xs, c.ys, c.N);
    const std::string where =
        std::to_string(c.xs) + "," + std::to_string(c.ys) + " N" + std::to_string(c.N);
    EXPECT_EQ(s.bearing, c.bearing) << where;
    EXPECT_NEAR(s.thetaS, c.thetaS, 1e-3) << where;
    EXPECT_NEAR(s.phiS, c.phiS, 1e-3) << where;
    EXPECT_NEAR(s.directionS[0], c.dx, 1e-6) << where;
    EXPECT_NEAR(s.directionS[1], c.dy, 1e-6) << where;
    EXPECT_NEAR(s.directionS[2], c.dz, 1e-6) << where;
    // The length is held to a far tighter tolerance than the components, whose expected values are
    // rounded to six decimals.
    EXPECT_NEAR(std::hypot(s.directionS[0], s.directionS[1], s.directionS[2]), 1, 1e-12);
  }
}

// The order of the members matters: the app exists before the window is made, and the marker can
// be looked up by tag only once the window has been built.
class SunChart : public ::testing::Test {
 protected:
  hg::HeadlessApp app;
  hg::Handle hfig = gn::testing::chartwindow();
  hg::Handle sun = app.byTag("sun");

  std::vector<double> key(const char* name) { return hg::getappdata(hfig, name).to_doubles(); }
};

TEST_F(SunChart, AFreshWindowHasTheSunAtTheZenith) {
  gn::updateanglessolaires(hfig);
  EXPECT_EQ(hg::get_string(app.byTag("AnglesSolaires"), "String"), "(0°,90°) ");
  // The centre has no azimuth of its own; 90 is what an angle of 0 gives after the offset of 90.
  EXPECT_EQ(key("thetaS"), std::vector<double>{90});
  EXPECT_EQ(key("phiS"), std::vector<double>{90});
  const std::vector<double> d = key("directionS");
  ASSERT_EQ(d.size(), 3u);
  EXPECT_NEAR(d[0], 0, 1e-12);
  EXPECT_NEAR(d[1], 0, 1e-12);
  EXPECT_NEAR(d[2], 1, 1e-12);
}

TEST_F(SunChart, TheSunStateFollowsTheMarkerAndTheNorthAngle) {
  hg::set(sun, {{"XData", 0}, {"YData", -0.414214}});
  hg::setappdata(hfig, "NorthAngle", 30);
  gn::updateanglessolaires();  // the current window
  EXPECT_EQ(hg::get_string(app.byTag("AnglesSolaires"), "String"), "(180°,45°) ");
  EXPECT_NEAR(key("thetaS")[0], 360, 1e-4);
  EXPECT_NEAR(key("phiS")[0], 45, 1e-4);
  // The north angle turns directionS but not the bearing: -0.707107 * sin 30° = -0.353553 and
  // -0.707107 * cos 30° = -0.612372.
  EXPECT_NEAR(key("directionS")[0], -0.353553, 1e-6);
  EXPECT_NEAR(key("directionS")[1], -0.612372, 1e-6);

  hg::set(sun, {{"XData", 1}, {"YData", 0}});
  hg::setappdata(hfig, "NorthAngle", 0);
  gn::updateanglessolaires(hfig);
  EXPECT_EQ(hg::get_string(app.byTag("AnglesSolaires"), "String"), "(90°,0°) ");
  EXPECT_EQ(key("phiS"), std::vector<double>{0.1});
}

TEST_F(SunChart, AWindowWithoutTheKeysEndsTheCallback) {
  hg::rmappdata(hfig, "NorthAngle");
  EXPECT_THROW(gn::updateanglessolaires(hfig), rt::RuntimeError);
  // The missing key has to stop the update before its first write, so no partial sun state is
  // left.
  EXPECT_FALSE(hg::isappdata(hfig, "thetaS"));
}

TEST_F(SunChart, DateAndHourReadOut) {
  hg::setappdata(hfig, "tauS", 23.5);
  hg::setappdata(hfig, "sigmaS", 45);
  gn::updatedateheure(hfig);
  EXPECT_EQ(hg::get_string(app.byTag("DateHeure"), "String"), "21-Jun 15:00");
}

TEST_F(SunChart, ObjectsAreStackedBackgroundPathsAxesHorizonSun) {
  const hg::Handle hS = app.byTag("axesS");
  EXPECT_EQ(hg::get(hS, "XLim"), rt::Value::row({-1.2, 1.2}));
  EXPECT_EQ(hg::get(hS, "ZLim"), rt::Value::row({-1000, 1000}));
  EXPECT_EQ(hg::get(hS, "Position"), rt::Value::row({1, 1, 360, 360}));
  const hg::Handle bg = app.byTag("patch1D");
  // The window key holds the handle itself, which compares as a number.
  EXPECT_EQ(hg::getappdata(hfig, "patch1D").scalar(), bg);
  struct Layer {
    const char* tag;
    double z;
  };
  for (const Layer& l :
       {Layer{"patch1D", -1000}, {"NordSud", 1}, {"EstOuest", 1}, {"cercle1", 2}, {"sun", 10}}) {
    const hg::Handle h = app.byTag(l.tag);
    // A patch keeps z in the third column of Vertices and a line keeps it in ZData. Values come
    // out column by column, so the last one is a z in both cases.
    const rt::Value z = hg::type_of(h) == "patch" ? hg::get(h, "Vertices") : hg::get(h, "ZData");
    const std::vector<double> v = z.to_doubles();
    EXPECT_EQ(v.back(), l.z) << l.tag;
  }
  EXPECT_EQ(hg::get(app.byTag("cercle1"), "XData").numel(), 361u);
  EXPECT_EQ(hg::get_callback(sun, "ButtonDownFcn").text(), "gnomara('preparemoveSUN')");
  EXPECT_EQ(hg::get_string(app.byTag("Est"), "String"), " E");
  EXPECT_EQ(hg::get_string(app.byTag("masks"), "HitTest"), "off");
}

}  // namespace
