/*
 * Tests the compass from its pure geometry up to the drawn objects. The first two tests call
 * placecompass() and stereoTSC() without a window. The fixture's tests then write keys, call
 * compassm() and read back the coordinates, visibility and record it leaves.
 */
#include "sunchart/compass.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/testing/headless_app.hpp"
#include "sunchart/chartwindow_testutil.hpp"
#include "sunchart/projectionswitch.hpp"

namespace {

// The diagonal bounds the radius to 0.02 * 111.80 = 2.236 and 0.08 * 111.80 = 8.944. The last row
// shows that a centre beyond the left or top edge goes to the same 85% and 15% spot, not to the
// nearest edge.
TEST(CompassPlacement, ComesBackIntoTheViewWithABoundedRadius) {
  struct Case {
    double x, y, R, ex, ey, eR;
  };
  // Plan limits 0..100 x 0..50: diagonal 111.80.
  for (const Case& c : {Case{50, 20, 1, 50, 20, 2.236},
                        {50, 20, 20, 50, 20, 8.944},
                        {50, 20, 5, 50, 20, 5},
                        {150, 20, 5, 85, 20, 5},
                        {10, -10, 5, 10, 7.5, 5},
                        {-1, 51, 5, 85, 7.5, 5}}) {
    const gn::CompassPlace p = gn::placecompass({c.x, c.y, c.R}, 0, 100, 0, 50);
    EXPECT_NEAR(p.x, c.ex, 1e-9) << c.x << "," << c.y;
    EXPECT_NEAR(p.y, c.ey, 1e-9) << c.x << "," << c.y;
    EXPECT_NEAR(p.R, c.eR, 1e-3) << c.R;
  }
}

TEST(CompassDiagram, VisiblePathsAsOnePolyline) {
  const gn::ChartPolyline p = gn::stereoTSC(0);
  ASSERT_FALSE(p.x.empty());
  EXPECT_TRUE(std::isnan(p.x.front()));
  ASSERT_EQ(p.x.size(), p.y.size());
  // At the equator the equinox path is the straight line across the whole ring.
  bool equinox = false;
  // Looks for a piece of exactly two points, from (-1, 0) to (1, 0), enclosed by its own NaN and
  // that of the next piece.
  for (std::size_t i = 0; i + 3 < p.x.size(); ++i)
    if (std::isnan(p.x[i]) && std::isnan(p.x[i + 3]) && std::abs(p.x[i + 1] + 1) < 1e-9 &&
        std::abs(p.x[i + 2] - 1) < 1e-9 && std::abs(p.y[i + 1]) < 1e-9)
      equinox = true;
  EXPECT_TRUE(equinox);
  for (double v : p.x) {
    if (!std::isnan(v)) {
      EXPECT_LE(std::abs(v), 1 + 1e-9);
    }
  }
}

class Compass : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sixth number is 1 because chartwindow() leaves the compass hidden, and a hidden one is
    // not drawn.
    hg::setappdata(hfig, "Compass", rt::Value::row({50, 20, 5, 0.2, 0.15, 1}));
    gn::compassm(hfig, "create");
  }
  hg::HeadlessApp app;
  hg::Handle hfig = gn::testing::chartwindow();
  hg::Handle needle() { return app.byTag("compass2"); }
  hg::Handle diagram() { return app.byTag("compass3"); }
};

TEST_F(Compass, TheNeedleTurnsWithTheNorthAngle) {
  hg::setappdata(hfig, "NorthAngle", 90);
  gn::compassm(hfig, "update");
  const rt::Value x = hg::get(needle(), "XData"), y = hg::get(needle(), "YData");
  ASSERT_EQ(x.numel(), 3u);
  // The tip (x, y + R) points to +x.
  EXPECT_NEAR(x[2], 55, 1e-9);
  EXPECT_NEAR(y[2], 20, 1e-9);
  // The needle lies 10 above the compass level of 900.
  EXPECT_EQ(hg::get(needle(), "ZData")[0], 910);
  EXPECT_EQ(hg::get(app.byTag("compass1"), "XData").numel(), 361u);
  EXPECT_EQ(hg::get_callback(needle(), "ButtonDownFcn").text(), "gnomara('preparemoveCO')");
}

TEST_F(Compass, StyleTwoOnlyInTheStereographicProjection) {
  hg::setappdata(hfig, "CompassStyle", 2);
  gn::compassm(hfig, "update");
  EXPECT_GT(hg::get(diagram(), "XData").numel(), 100u);
  EXPECT_NEAR(hg::get(needle(), "YData")[1], 25, 1e-9) << "arrowhead tip";

  gn::changeprojection(hfig, "orthographic");  // leaves the compass alone
  // The diagram of style 2 is still there, since only an update replaces it; the next call empties
  // it.
  EXPECT_GT(hg::get(diagram(), "XData").numel(), 100u);
  gn::compassm(hfig, "update");
  EXPECT_TRUE(hg::get(diagram(), "XData").isempty());
  EXPECT_NEAR(hg::get(needle(), "XData")[1], 50 + 5.0 / 3, 1e-9) << "half arrow";
  // The fallback to style 1 must not reach the key, or the return to stereography below could not
  // bring the diagram back.
  EXPECT_EQ(hg::getappdata(hfig, "CompassStyle").scalar(), 2);

  ::testing::internal::CaptureStdout();
  gn::changeprojection(hfig);  // orthographic -> stereography refreshes the compass
  ::testing::internal::GetCapturedStdout();
  EXPECT_GT(hg::get(diagram(), "XData").numel(), 100u);
}

TEST_F(Compass, AHiddenCompassKeepsItsRecord) {
  // Centre and radius all break the limits of the 100 x 50 plan, so any placement would change the
  // record and fail the comparison.
  const rt::Value hidden = rt::Value::row({150, -10, 50, 0.2, 0.15, 0});
  hg::setappdata(hfig, "Compass", hidden);
  gn::compassm(hfig, "update");
  for (const char* tag : {"compass1", "compass2", "compass3"})
    EXPECT_EQ(hg::get_string(app.byTag(tag), "Visible"), "off") << tag;
  EXPECT_EQ(hg::getappdata(hfig, "Compass"), hidden);
}

TEST_F(Compass, TheRecordHoldsThePlacedCompass) {
  hg::setappdata(hfig, "Compass", rt::Value::row({150, 20, 1, 0.2, 0.15, 1}));
  gn::compassm(hfig, "update");
  const rt::Value r = hg::getappdata(hfig, "Compass");
  // x = 150 goes to 85% of 100 and the radius 1 rises to the lower bound, while the fourth number
  // passes through untouched.
  EXPECT_NEAR(r[0], 85, 1e-9);
  EXPECT_NEAR(r[2], 2.236, 1e-3);
  EXPECT_EQ(r[3], 0.2);
  gn::compassm(hfig, "create");
  EXPECT_EQ(hg::findall(hfig, {{"Tag", "compass1"}}).size(), 1u) << "create replaces";
  // An unknown word must simply return.
  gn::compassm(hfig, "other");
}

}  // namespace
