/*
 * Checks the number format and the nearest-point search on their own, then moves a pointer over
 * the plan of a test window. The fixture sets the visible limits, converts a plan point to pixels
 * and sends a motion event, so the window's own motion callback does the work and the tests read
 * the resulting texts and marker. The limits must be set before the pointer moves, because the
 * pixels are computed from them.
 */
#include "commands/pointerreadout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/commands_testutil.hpp"
#include "platform/graphics/events.hpp"

namespace {

// The thresholds are strict: a width of 1000.5 drops the decimals, while exactly 1000 keeps one
// and exactly 100 keeps two. Halves round away from zero, so 1234.5 gives 1235 and -2.5 gives -3.
TEST(PlanReadout, FormatFollowsTheVisibleWidth) {
  struct Case {
    double v, width;
    const char* text;
  };
  const std::vector<Case> cases = {
      {1234.5, 1500, "1235 [m]"},  {-2.5, 2000, "-3 [m]"},     {-0.4, 1500, "0 [m]"},
      {12.34, 1000.5, "12 [m]"},   {12.34, 1000, "12.3 [m]"},  {-7.26, 150, "-7.3 [m]"},
      {12.34, 100.01, "12.3 [m]"}, {12.347, 100, "12.35 [m]"}, {0, 50, "0.00 [m]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gn::planreadouttext(c.v, c.width), c.text) << c.v << " " << c.width;
}

// The points are (0,0), (10,0) twice and (3,4). From (9.5, 0.2) both copies are about 0.54 away,
// and the lower index, 1, wins.
TEST(GluePoints, NearestWithinReach) {
  const rt::Value pts = rt::Value::complex_array({1, 4}, {0, 10, 10, 3}, {0, 0, 0, 4});
  struct Case {
    double x, y, eps;
    std::optional<std::size_t> at;
  };
  const std::vector<Case> cases = {
      {9.5, 0.2, 1, 1},         // the first of two equal points
      {3, 3.5, 1, 3},           //
      {5, 0, 1, std::nullopt},  // too far from every point
      {0, 1, 1, 0},             // on the reach counts
      {0, 1, 0.99, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gn::nearestgluepoint(pts, c.x, c.y, c.eps), c.at) << c.x << " " << c.y;
  EXPECT_EQ(gn::nearestgluepoint(rt::Value(), 0, 0, 1), std::nullopt);
}

// The main window's plan with the pointer moved over it.
struct Readout : gn::testing::CommandsTest {
  hg::Handle ax = NAN, glue = NAN;

  void SetUp() override {
    // Must come first: the axes and the marker are looked up in the window that the base sets up.
    CommandsTest::SetUp();
    ax = key("axes2D").scalar();
    glue = key("handles").field("gluepoint").scalar();  // the plan view's own marker
  }
  void view(double x1, double x2, double y1, double y2) const {
    hg::set(ax, {{"XLim", rt::Value::row({x1, x2})}, {"YLim", rt::Value::row({y1, y2})}});
  }
  void pointerto(double x, double y) const {
    const std::array<double, 4> px = hg::data_to_pixels(ax, x, y);
    hg::motion(fig, px[0], px[1]);
  }
  std::string text(const char* tag) const { return hg::get_string(control(tag), "String"); }
};

// With the origin at (5, -10), the point (300, 200) reads 295 and 210. The half widths give views
// of 1500, 150 and 50 m, one for each format.
TEST_F(Readout, PointerPositionIsRelativeToTheOrigin) {
  hg::setappdata(fig, "Xorigin", rt::Value(5.0));
  hg::setappdata(fig, "Yorigin", rt::Value(-10.0));
  struct Case {
    double half, x, y;
    const char *tx, *ty;
  };
  const std::vector<Case> cases = {{750, 300, 200, "295 [m]", "210 [m]"},
                                   {75, 30, 20, "25.0 [m]", "30.0 [m]"},
                                   {25, 12, -4, "7.00 [m]", "6.00 [m]"}};
  for (const Case& c : cases) {
    view(-c.half, c.half, -c.half, c.half);
    pointerto(c.x, c.y);
    EXPECT_EQ(text("Xposition"), c.tx) << c.half;
    EXPECT_EQ(text("Yposition"), c.ty) << c.half;
  }
  pointerto(30, 60);  // outside the visible plan: the last texts stay
  EXPECT_EQ(text("Xposition"), "7.00 [m]");
  EXPECT_TRUE(app.errors().empty());
}

// The point lies inside the view, so the tag alone stops the update; otherwise the text would
// become "12.00 [m]".
TEST_F(Readout, PointerPositionOnlyInAMainWindow) {
  view(-25, 25, -25, 25);
  hg::set(fig, "Tag", "Other");
  pointerto(12, -4);
  EXPECT_EQ(text("Xposition"), "0.00 [m]");
  EXPECT_TRUE(app.errors().empty());
}

// The plan's rotation-point and glue-point markers come with the window, hidden until used
// and drawn above the view point.
TEST_F(Readout, PlanMarkersOfANewWindow) {
  // A fresh search of the window must find the same markers as the stored handles, or callbacks
  // would act on a different object.
  const rt::Value listed = hg::guihandles(fig);
  struct Case {
    const char* tag;
    double level;
    const char* press;
  };
  for (const Case& c :
       {Case{"rotatepoint", 1200, "gnomara('preparemoveRP')"}, {"gluepoint", 2000, ""}}) {
    const hg::Handle marker = key("handles").field(c.tag).scalar();
    EXPECT_EQ(listed.field(c.tag).scalar(), marker) << c.tag;
    EXPECT_EQ(hg::get_string(marker, "Visible"), "off") << c.tag;
    EXPECT_EQ(hg::get(marker, "ZData"), rt::Value(c.level)) << c.tag;
    EXPECT_EQ(hg::get_callback(marker, "ButtonDownFcn").text(), c.press) << c.tag;
  }
}

TEST_F(Readout, GluePointCatchesThePointerNearby) {
  view(0, 100, 0, 50);  // reach: 2 % of 50 m
  hg::setappdata(fig, "Xorigin", rt::Value(5.0));
  // The points are (10,20), (40,30) and (40.5,30). The pointer at (40.6, 30.5) is about 0.78 from
  // the second and 0.51 from the third, both within reach, so the nearer must win.
  hg::setappdata(fig, "temp", rt::Value::complex_array({3, 1}, {10, 40, 40.5}, {20, 30, 30}));
  // Replaces the idle motion action, so the next pointer moves run the snapping one.
  hg::set(fig, "WindowButtonMotionFcn", "gnomara('PointerGlue')");
  pointerto(40.6, 30.5);  // nearest is the third, within 1 m
  EXPECT_EQ(hg::get_string(glue, "Visible"), "on");
  EXPECT_EQ(hg::get(glue, "XData"), rt::Value(40.5));
  EXPECT_EQ(hg::get(glue, "YData"), rt::Value(30.0));
  // Subtracting the origin would give 35.50 here.
  EXPECT_EQ(text("Xposition"), "   40.50 [m]");  // plan coordinates, not from the origin
  EXPECT_EQ(text("Yposition"), "   30.00 [m]");
  pointerto(12.5, 20);  // 2.5 m away: no catch
  EXPECT_EQ(hg::get_string(glue, "Visible"), "off");
  EXPECT_EQ(text("Xposition"), "   12.50 [m]");
  hg::setappdata(fig, "temp", rt::Value());  // a scene without vertices
  pointerto(10, 20);
  EXPECT_EQ(hg::get_string(glue, "Visible"), "off");
  EXPECT_EQ(text("Xposition"), "   10.00 [m]");
  EXPECT_TRUE(app.errors().empty());
}

}  // namespace
