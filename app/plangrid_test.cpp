// The plan grid: its read-outs, when it is too dense to draw, the lattice at multiples of the
// spacing within the view, and the axis lines through the user's origin.
#include "app/plangrid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/app_testutil.hpp"
#include "app/mainwindow.hpp"
#include "platform/graphics/graphics.hpp"

namespace {

// The cases sit on both sides of the change of unit: 1 is already shown in metres. The leading
// blanks are part of the expected text, because the number is padded to a fixed width, as in "
// 5.0" and " 1.00".
TEST(PlanGrid, SpacingReadout) {
  struct Case {
    double g;
    const char* text;
  };
  for (const Case& c : {Case{0.25, "25.0 [cm]"}, Case{0.05, " 5.0 [cm]"}, Case{0.125, "12.5 [cm]"},
                        Case{1, " 1.00 [m]"}, Case{2, " 2.00 [m]"}, Case{10, "10.00 [m]"}})
    EXPECT_EQ(gn::gridspacingtext(c.g), c.text) << c.g;
}

TEST(PlanGrid, CoordinatesAreMultiplesWithinTheLimits) {
  struct Case {
    double v1, v2, g;
    std::vector<double> want;
  };
  for (const Case& c :
       {Case{-1.2, 1.2, 0.5, {-1, -0.5, 0, 0.5, 1}},
        // Limits on multiples are included.
        Case{0, 2, 1, {0, 1, 2}},
        // The first multiple rounds below the lower limit and is dropped.
        Case{0.4, 2.6, 1, {1, 2}}, Case{-2.6, -0.4, 1, {-2, -1}}, Case{3.1, 3.2, 1, {}}})
    EXPECT_EQ(gn::gridcoordinates(c.v1, c.v2, c.g), c.want) << c.v1 << " " << c.v2;
}

// Checks both sides of the step limit: 0 to 99 gives 100 coordinates, one unit more gives no
// result. No result differs from an empty list, which a view between two multiples gives.
TEST(PlanGrid, TooDenseOrZeroSpacingGivesNothing) {
  EXPECT_FALSE(gn::gridcoordinates(-75, 75, 1));  // 151 steps
  EXPECT_FALSE(gn::gridcoordinates(0, 100, 1));   // 101
  EXPECT_EQ(gn::gridcoordinates(0, 99, 1)->size(), 100u);
  EXPECT_FALSE(gn::gridcoordinates(0, 10, 0));
  EXPECT_FALSE(gn::gridcoordinates(0, 0, 0));
}

// Runs the grid and axis refreshes on a real main window, with the view set by hand.
struct GridWindow : gn::testing::MainWindowFixture {
  hg::Handle ax = 0;
  void SetUp() override {
    // The base set-up runs first, and the plan axes are then read from the figure.
    MainWindowFixture::SetUp();
    ax = hg::getappdata(fig, "axes2D").scalar();
  }
  void view(double x1, double x2, double y1, double y2) {
    hg::set(ax, {{"XLim", rt::Value::row({x1, x2})}, {"YLim", rt::Value::row({y1, y2})}});
  }
  std::vector<double> grid(const char* data) const {
    return hg::get(tagged("grille"), data).to_doubles();
  }
};

TEST_F(GridWindow, StateTextsAndPoints) {
  struct Case {
    double g;
    std::array<double, 4> view;
    const char* state;
    std::size_t points;
  };
  // The order matters for the last check: the zero spacing writes " 0.0 [cm]", and the negative
  // one after it must leave that text alone. In the 9-point case -3 / 2 rounds to -2, so the
  // candidates start at -4 and only -2, 0 and 2 are kept each way.
  for (const Case& c : {Case{1, {-75, 75, -50, 50}, "ON*", 0},  // 151 columns
                        Case{1, {-40, 40, -30, 30}, "ON", 81 * 61},
                        Case{1, {-25, 25, -75, 75}, "ON*", 0},  // 151 rows
                        Case{2, {-3, 3, -3, 3}, "ON", 9}, Case{0, {-3, 3, -3, 3}, "ON*", 0},
                        Case{-2, {-3, 3, -3, 3}, "OFF", 0}}) {
    hg::setappdata(fig, "GridSize", c.g);
    view(c.view[0], c.view[1], c.view[2], c.view[3]);
    gn::updategrid(fig);
    EXPECT_EQ(text("grid"), c.state) << c.g;
    EXPECT_EQ(grid("XData").size(), c.points) << c.g;
    EXPECT_EQ(hg::get_string(tagged("grille"), "Visible"), c.points ? "on" : "off") << c.g;
  }
  // A hidden grid keeps the spacing text of the last shown one.
  EXPECT_EQ(text("gridS"), " 0.0 [cm]");
}

TEST_F(GridWindow, LatticeIgnoresTheOriginAndTakesTheDisplaySettings) {
  hg::setappdata(fig, "GridSize", 0.5);
  // An origin off the lattice: a grid that started from it would have points at 0.3 or -0.2 and
  // fail the comparison.
  hg::setappdata(fig, "Xorigin", 0.3);
  hg::setappdata(fig, "Yorigin", -0.2);
  hg::setappdata(fig, "BackGroundColor", rt::Value::row({0, 0, 0.1}));
  hg::setappdata(fig, "GridMarkerSize", 4.0);
  // The lower y limit 0.1 rounds to 0, which is outside and dropped, leaving rows 0.5 and 1. With
  // five columns that makes ten points. Multiples of 0.5 are exact in binary, so the doubles can
  // be compared directly.
  view(-1.2, 1.2, 0.1, 1.1);
  gn::updategrid(fig);
  const std::vector<double> x = grid("XData"), y = grid("YData"), z = grid("ZData");
  std::set<std::pair<double, double>> pts;
  for (std::size_t i = 0; i < x.size(); ++i) pts.insert({x[i], y[i]});
  std::set<std::pair<double, double>> want;
  for (double xv : {-1.0, -0.5, 0.0, 0.5, 1.0})
    for (double yv : {0.5, 1.0}) want.insert({xv, yv});
  EXPECT_EQ(pts, want);
  // The set hides repeated points, so the raw count is compared as well.
  EXPECT_EQ(x.size(), want.size());
  EXPECT_TRUE(std::all_of(z.begin(), z.end(), [](double v) { return v == 500; }));
  EXPECT_EQ(text("gridS"), "50.0 [cm]");
  EXPECT_EQ(hg::get(tagged("grille"), "Color"), rt::Value::row({1, 1, 1}));  // on a dark plan
  EXPECT_EQ(hg::get(tagged("grille"), "MarkerSize"), rt::Value(4.0));
}

TEST_F(GridWindow, AxisLinesCrossAtTheOriginAndFollowTheirSwitch) {
  hg::setappdata(fig, "Xorigin", 3.0);
  hg::setappdata(fig, "Yorigin", -2.0);
  // The centre is (5, 22) and the view is 10 by 4, so the lines run from 5 - 20 to 5 + 20 and from
  // 22 - 8 to 22 + 8. The origin's y of -2 lies outside the view and must still be used unchanged.
  view(0, 10, 20, 24);
  // Hidden first, then shown: the positions must be right in both states.
  for (double shown : {0.0, 1.0}) {
    hg::setappdata(fig, "ViewXYAxes", shown);
    gn::updatexyaxes(fig);
    EXPECT_EQ(hg::get(tagged("Xaxis"), "XData"), rt::Value::row({-15, 25}));
    EXPECT_EQ(hg::get(tagged("Xaxis"), "YData"), rt::Value::row({-2, -2}));
    EXPECT_EQ(hg::get(tagged("Yaxis"), "XData"), rt::Value::row({3, 3}));
    EXPECT_EQ(hg::get(tagged("Yaxis"), "YData"), rt::Value::row({14, 30}));
    for (const char* tag : {"Xaxis", "Yaxis"})
      EXPECT_EQ(hg::get_string(tagged(tag), "Visible"), shown ? "on" : "off") << tag;
  }
}

}  // namespace
