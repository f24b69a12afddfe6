/*
 * Runs the two refresh chains on a headless chart window and compares the marker, texts, sliders
 * and stored keys with what the solar functions give for the same state. Each test stores its keys
 * first and then calls the chain, as the callers must. The latitude tests start with updatesdt,
 * because updatesl takes the marker's place as its input. Two groups at the end check the slider
 * text and the polar day on their own.
 */
#include "sunchart/sunstatechains.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/testing/headless_app.hpp"
#include "solar/chartgeometry.hpp"
#include "solar/daynumbering.hpp"
#include "sunchart/chartwindow_testutil.hpp"
#include "sunchart/projectionswitch.hpp"
#include "sunchart/slidersrefresh.hpp"

namespace {

class SunStateChains : public ::testing::Test {
 protected:
  // Runs once the members below exist, and gives the window its sun paths and region limits for
  // latitude 45 before a test changes anything.
  void SetUp() override { gn::generatets(hfig); }
  hg::HeadlessApp app;
  hg::Handle hfig = gn::testing::chartwindow(45);
  hg::Handle sun = app.byTag("sun");
  hg::Handle ax3 = app.byTag("axes3D");

  std::pair<double, double> marker() {
    return {hg::get(sun, "XData").scalar(), hg::get(sun, "YData").scalar()};
  }
  double num(hg::Handle h, const char* p) { return hg::get_double(h, p); }
  double key(const char* k) { return hg::getappdata(hfig, k).scalar(); }
};

TEST_F(SunStateChains, ANewDateAndHourMoveTheSunTheReadOutsAndTheSliders) {
  hg::setappdata(hfig, "tauS", 23.5);
  hg::setappdata(hfig, "sigmaS", -45);  // 9:00 on 21 June
  gn::updatesdt(hfig);
  const std::optional<gn::ChartPoint> p = gn::tausigmapositionsolaire(23.5, -45, 45);
  ASSERT_TRUE(p);
  // Exact equality is fair, as updatesdt gets the point from the same function with the same
  // arguments.
  EXPECT_EQ(marker(), std::make_pair(p->x, p->y));
  EXPECT_EQ(hg::get_string(app.byTag("DateHeure"), "String"), gn::textedateheure(23.5, -45));
  EXPECT_EQ(hg::get_string(app.byTag("AnglesSolaires"), "String"),
            gn::sunstate(p->x, p->y, 0).bearing);
  EXPECT_NEAR(key("phiS"), gn::sunstate(p->x, p->y, 0).phiS, 1e-12);
  // Time slider: dawn to dusk of 21 June at 45 N; date slider: the dates at which the sun
  // is up at 9:00.
  const hg::Handle ts = app.byTag("timeslider"), ds = app.byTag("dateslider");
  // The half day follows from cos(sigma) = -tan(45) * tan(23.5) = -0.4348, so sigma is 115.77
  // degrees. Divided by 15 that is 7.718 hours either side of noon: 4.282 is 04:17 and 19.718 is
  // 19:43, the texts expected below.
  EXPECT_NEAR(num(ts, "Min"), -115.7734, 1e-3);
  EXPECT_NEAR(num(ts, "Max"), 115.7734, 1e-3);
  EXPECT_EQ(num(ts, "Value"), -45);
  EXPECT_NEAR(num(ds, "Max"), 23.5, 1e-3);
  EXPECT_NEAR(num(ds, "Value"), 23.5, 1e-6);
  // The two values agree only within a tolerance, so this also makes sure that the slider's value
  // does not pass its upper end by a rounding error.
  EXPECT_LE(num(ds, "Value"), num(ds, "Max"));
  const rt::Value dawn = hg::get(app.byTag("AubeCrepuscule"), "String");
  EXPECT_EQ(dawn.cellstr_items(),
            (std::vector<std::string>{"Sunrise at 04:17 ", "Sunset at 19:43 "}));
  // The camera stays where it is outside the "sun" mode.
  EXPECT_EQ(hg::get_string(ax3, "CameraPositionMode"), "auto");
}

TEST_F(SunStateChains, InTheSunCameraModeThe3DCameraLooksFromTheSun) {
  // The camera starts 50 straight above a target away from the origin, with an up vector other
  // than +z, so distance, offset and up vector are all put to the test.
  hg::set(ax3, {{"CameraTarget", rt::Value::row({10, 20, 0})},
                {"CameraPosition", rt::Value::row({10, 20, 50})},
                {"CameraUpVector", rt::Value::row({0, 1, 0})}});
  // The capital letter checks that the mode is compared without regard to case.
  hg::setappdata(hfig, "CameraMode", rt::Value("Sun"));
  hg::setappdata(hfig, "sigmaS", 30);
  // The overload without argument has to find the window as the current figure.
  gn::updatesdt();
  const std::vector<double> d = hg::getappdata(hfig, "directionS").to_doubles();
  const rt::Value pos = hg::get(ax3, "CameraPosition");
  EXPECT_NEAR(pos[0], 10 + 50 * d[0], 1e-9);
  EXPECT_NEAR(pos[1], 20 + 50 * d[1], 1e-9);
  EXPECT_NEAR(pos[2], 50 * d[2], 1e-9);
  EXPECT_EQ(hg::get(ax3, "CameraUpVector"), rt::Value::row({0, 0, 1}));
  EXPECT_EQ(hg::get(ax3, "CameraTarget"), rt::Value::row({10, 20, 0}));
}

TEST_F(SunStateChains, ANewLatitudeKeepsTheSunInItsPlace) {
  hg::setappdata(hfig, "tauS", 10);
  hg::setappdata(hfig, "sigmaS", -30);
  gn::updatesdt(hfig);
  const auto before = marker();
  hg::setappdata(hfig, "Latitude", 10);
  gn::updatesl(hfig);
  EXPECT_EQ(marker(), before);
  const gn::TauSigma ts = gn::positionsolairetausigma(before.first, before.second, 10);
  // The stored values are rounded to two decimals, so the expected ones are rounded alike before
  // the close comparison.
  EXPECT_NEAR(key("tauS"), std::round(ts.tau * 100) / 100, 1e-9);
  EXPECT_NEAR(key("sigmaS"), std::round(ts.sigma * 100) / 100, 1e-9);
  // Guards against a chain that leaves the old declination in place: the same chart point means
  // another date at another latitude.
  EXPECT_NE(key("tauS"), 10);
  EXPECT_EQ(hg::get_string(app.byTag("DateHeure"), "String"),
            gn::textedateheure(key("tauS"), key("sigmaS")));
  EXPECT_EQ(num(app.byTag("timeslider"), "Value"), key("sigmaS"));
  EXPECT_EQ(hg::getappdata(hfig, "xlimS"), rt::Value::row(gn::positionslimites(10).xlim));
}

TEST_F(SunStateChains, ASunOutsideTheNewRegionMovesToItsEdge) {
  // Due south at noon in December at 45 N: the sun is never due south at 45 S.
  hg::setappdata(hfig, "tauS", -23.5);
  hg::setappdata(hfig, "sigmaS", 0);
  gn::updatesdt(hfig);
  const auto before = marker();
  hg::setappdata(hfig, "Latitude", -45);
  gn::updatesl(hfig);
  const auto after = marker();
  EXPECT_NE(after, before);
  const gn::SunRegion r = gn::positionslimites(-45);
  bool onvertex = false;
  // xlim and ylim run in parallel, one pair for each outline point. The marker takes such a point
  // unchanged, so exact equality can find it.
  for (std::size_t i = 0; i < r.xlim.size(); ++i)
    onvertex = onvertex || (r.xlim[i] == after.first && r.ylim[i] == after.second);
  EXPECT_TRUE(onvertex);
  // The slack of 0.01 covers the rounding of tauS to two decimals, which shifts it by 0.005 at
  // most.
  EXPECT_GE(key("tauS"), -23.5 - 0.01);
  EXPECT_LE(key("tauS"), 23.5 + 0.01);
}

TEST(SlidersText, HoursAndMinutes) {
  struct Case {
    double h;
    const char* text;
  };
  // Minutes are rounded and carried into the hour: 5.999 h is 5 h 59.94 min and becomes 06:00.
  // 19.72 h is 19 h 43.2 min, and 23.995 h becomes 24:00 without wrapping to 00:00.
  for (const Case& c :
       {Case{5.999, "06:00"}, {5.5, "05:30"}, {0, "00:00"}, {19.72, "19:43"}, {23.995, "24:00"}})
    EXPECT_EQ(gn::hourminutes(c.h), c.text) << c.h;
}

// At 70 N the sun never sets at declination 23.5, which is above 90 - 70 = 20, so there is no
// sunrise or sunset to show. The hour angle 200 lies outside the slider's range on purpose and has
// to be held at its upper end, 180.
TEST(Sliders, APolarDaySpansTheWholeDayWithoutText) {
  hg::HeadlessApp app;
  const hg::Handle hfig = gn::testing::chartwindow(70);
  hg::setappdata(hfig, "tauS", 23.5);
  hg::setappdata(hfig, "sigmaS", 200);
  gn::updatesliders(hfig);
  const hg::Handle ts = app.byTag("timeslider");
  EXPECT_EQ(hg::get_double(ts, "Min"), -180);
  EXPECT_EQ(hg::get_double(ts, "Max"), 180);
  EXPECT_EQ(hg::get_double(ts, "Value"), 180);
  EXPECT_TRUE(hg::get(app.byTag("AubeCrepuscule"), "String").isempty());
}

}  // namespace
