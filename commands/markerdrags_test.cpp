/*
 * Checks the snapping arithmetic directly and the drags through simulated pointer events on a main
 * window. The fixture turns plan coordinates into pixels and presses, moves and releases there, so
 * most tests also cover the way from the press to the installed motion callback; the rotation
 * point and rectangle tests set that callback by hand. Results are read back from the markers, the
 * readouts and the application data.
 */
#include "commands/markerdrags.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/plangrid.hpp"
#include "commands/commands_testutil.hpp"
#include "platform/graphics/events.hpp"

namespace {

TEST(MarkerDragMath, SnapAndLift) {
  struct Snap {
    double v, step, snapped;
  };
  // Halves go away from zero on both sides: 12.25 / 0.5 is 24.5 and gives 25 steps, -24.5 gives
  // -25, and 7 / 2 = 3.5 gives 4 steps of 2.
  for (const Snap& c : {Snap{12.3, 0.5, 12.5},
                        {12.25, 0.5, 12.5},
                        {-12.25, 0.5, -12.5},
                        {0.74, 0.5, 0.5},
                        {-0.2, 1, 0},
                        {7, 2, 8}})
    EXPECT_DOUBLE_EQ(gn::snaptogrid(c.v, c.step), c.snapped) << c.v;
  struct Lift {
    double dy, step;
    bool snap;
    double z;
  };
  // All lifts start at 1.7. With snapping, -0.8 becomes -1 and gives 0.7, while -2.3 becomes -2
  // and the resulting -0.3 is held at 0. Steps of -1 and 0 leave dy unrounded, hence 1.7 + 1.2 =
  // 2.9.
  const std::vector<Lift> lifts = {{1.2, 1, true, 2.7},  {2.4, 1, true, 3.7},  {-0.8, 1, true, 0.7},
                                   {-2.3, 1, true, 0},   {0.3, 1, false, 2.0}, {-5, 1, false, 0},
                                   {1.2, -1, true, 2.9}, {1.2, 0, true, 2.9}};
  for (const Lift& c : lifts)
    EXPECT_NEAR(gn::liftedheight(1.7, c.dy, c.step, c.snap), c.z, 1e-12) << c.dy << " " << c.step;
}

// The main window's plan, 50 m wide about the origin, with the markers the plan view gives it.
struct MarkerDrag : gn::testing::CommandsTest {
  hg::Handle ax = NAN, vp = NAN, rp = NAN;

  void SetUp() override {
    // The base class goes first, since the lookups below read the window's application data.
    CommandsTest::SetUp();
    ax = key("axes2D").scalar();
    const rt::Value handles = key("handles");
    vp = handles.field("viewpoint").scalar();
    rp = handles.field("rotatepoint").scalar();
    view(50);
    hg::setappdata(fig, "NoUpdates", rt::Value(1.0));  // no masks or shadows on release
  }
  // Both axes get the same range about the origin: view(50) sets limits of -25 and 25, the edges
  // that the clamping cases expect.
  void view(double width) const {
    hg::set(ax, {{"XLim", rt::Value::row({-width / 2, width / 2})},
                 {"YLim", rt::Value::row({-width / 2, width / 2})}});
  }
  std::array<double, 2> pixel(double x, double y) const {
    // Worked out from the present limits at each call, so after view() the same plan point lies at
    // another pixel.
    const std::array<double, 4> px = hg::data_to_pixels(ax, x, y);
    return {px[0], px[1]};
  }
  void pressat(double x, double y, hg::Button b = hg::Button::Left, hg::Modifiers m = {}) const {
    const auto p = pixel(x, y);
    hg::press(fig, hg::PointerEvent(p[0], p[1], b, m));
  }
  void pointerto(double x, double y) const {
    const auto p = pixel(x, y);
    hg::motion(fig, p[0], p[1]);
  }
  void releaseat(double x, double y) const {
    const auto p = pixel(x, y);
    hg::release(fig, hg::PointerEvent(p[0], p[1]));
  }
  std::string text(const char* tag) const { return hg::get_string(control(tag), "String"); }
  std::array<double, 2> at(hg::Handle marker) const {
    return {hg::get(marker, "XData")[0], hg::get(marker, "YData")[0]};
  }
  std::vector<double> viewpoint() const { return key("ViewPointPosition").to_doubles(); }
};

TEST_F(MarkerDrag, ViewPointFollowsThePointerWithinThePlan) {
  struct Case {
    const char* name;
    double grid, snap, x, y, ex, ey;
  };
  // 3.14 / 0.5 is 6.28 and rounds to 6 steps, so 3.0; -2.71 / 0.5 is -5.42 and rounds to -5 steps,
  // so -2.5. An x of 40 is held at the limit of 25.
  const std::vector<Case> cases = {
      {"free", 0.5, 0, 3.14, -2.71, 3.14, -2.71},
      {"snapped", 0.5, 1, 3.14, -2.71, 3.0, -2.5},
      {"past the edge", 0.5, 0, 40, 7, 25, 7},
      {"no snap on a negative grid", -0.5, 1, 3.14, -2.71, 3.14, -2.71},
  };
  for (const Case& c : cases) {
    hg::setappdata(fig, "GridSize", rt::Value(c.grid));
    hg::setappdata(fig, "ViewPointSnap", rt::Value(c.snap));
    // Marker and stored position go back to the origin together, so that the press at (0, 0) meets
    // the marker in each case. The height of 1.5 has to come through the move unchanged.
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1.5}));
    hg::set(vp, {{"XData", 0}, {"YData", 0}});
    pressat(0, 0);
    ASSERT_EQ(hg::get_string(fig, "WindowButtonMotionFcn"), "gnomara('moveVP')") << c.name;
    pointerto(c.x, c.y);
    EXPECT_NEAR(at(vp)[0], c.ex, 1e-9) << c.name;
    EXPECT_NEAR(at(vp)[1], c.ey, 1e-9) << c.name;
    EXPECT_NEAR(viewpoint()[0], c.ex, 1e-9) << c.name;
    EXPECT_NEAR(viewpoint()[1], c.ey, 1e-9) << c.name;
    EXPECT_EQ(viewpoint()[2], 1.5) << c.name;
    releaseat(c.x, c.y);
    EXPECT_EQ(hg::get_string(fig, "WindowButtonMotionFcn"), "gnomara('PointerPosition')");
  }
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(MarkerDrag, ViewPointReadoutFollowsTheVisibleWidth) {
  // A negative grid size rules out snapping whatever ViewPointSnap says, so the readout shows the
  // pointer itself.
  hg::setappdata(fig, "GridSize", rt::Value(-1.0));
  hg::setappdata(fig, "Xorigin", rt::Value(10.0));
  struct Case {
    double width, x, y;
    const char *tx, *ty;
  };
  // The abscissa is counted from the origin at 10: 512.6 reads 502.6, shown as 503 on a plan 2000
  // m wide; 51.26 reads 41.26, shown as 41.3 at 500 m; 5.126 reads -4.874, shown as -4.87 at 50 m.
  for (const Case& c : {Case{2000, 512.6, -300.2, "503 [m]", "-300 [m]"},
                        Case{500, 51.26, -30.02, "41.3 [m]", "-30.0 [m]"},
                        Case{50, 5.126, -3.002, "-4.87 [m]", "-3.00 [m]"}}) {
    view(c.width);
    hg::set(vp, {{"XData", 0}, {"YData", 0}});
    pressat(0, 0);
    pointerto(c.x, c.y);
    EXPECT_EQ(text("Xposition"), c.tx) << c.width;
    EXPECT_EQ(text("Yposition"), c.ty) << c.width;
    releaseat(c.x, c.y);
  }
}

TEST_F(MarkerDrag, LiftSnapsTheHeightToWholeGridStepsAndStopsAtTheGround) {
  hg::setappdata(fig, "GridSize", rt::Value(1.0));
  hg::setappdata(fig, "ViewPointSnap", rt::Value(1.0));
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1.7}));
  // Shift makes the press on the marker a lift instead of a move.
  pressat(0, 0, hg::Button::Left, {.shift = true});
  ASSERT_EQ(hg::get_string(fig, "WindowButtonMotionFcn"), "gnomara('liftVP')");
  struct Step {
    double y, z;
    const char* text;
  };
  // Each height is counted from the start at 1.7, not from the step before: were the steps to add
  // up, the second would give 4.7 instead of 3.7.
  for (const Step& s : {Step{1.2, 2.7, "    2.70 [m]"},
                        {2.4, 3.7, "    3.70 [m]"},
                        {-0.8, 0.7, "    0.70 [m]"},
                        {-2.3, 0, "    0.00 [m]"}}) {
    pointerto(30, s.y);  // sideways does not matter, nor the edge of the plan
    EXPECT_NEAR(viewpoint()[2], s.z, 1e-12) << s.y;
    EXPECT_EQ(text("Zposition"), s.text) << s.y;
    EXPECT_EQ(at(vp), (std::array<double, 2>{0, 0}));
  }
  releaseat(0, -2.3);
  EXPECT_TRUE(modified());
  // Without snapping the height follows the pointer from where the lift began.
  hg::setappdata(fig, "ViewPointSnap", rt::Value(0.0));
  // This lift begins at the height the last one left, which is 0, so a pointer at 1.25 gives 1.25.
  pressat(0, 0, hg::Button::Left, {.shift = true});
  pointerto(0, 1.25);
  EXPECT_NEAR(viewpoint()[2], 1.25, 1e-9);
  pointerto(0, -3);
  EXPECT_EQ(viewpoint()[2], 0);
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(MarkerDrag, RotationPointSnapsWheneverThereIsAGrid) {
  hg::setappdata(fig, "GridSize", rt::Value(0.5));
  hg::setappdata(fig, "ViewPointSnap", rt::Value(0.0));
  hg::set(fig, "WindowButtonMotionFcn", "gnomara('moveRP')");
  pointerto(3.14, -2.71);
  EXPECT_EQ(at(rp), (std::array<double, 2>{3.0, -2.5}));
  EXPECT_EQ(text("Xposition"), "3.00 [m]");
  pointerto(-99, 99);
  // 25 is a whole number of half-metre steps, so snapping leaves the clamped point where it is.
  EXPECT_EQ(at(rp), (std::array<double, 2>{-25, 25}));
  EXPECT_FALSE(modified());  // the release stores it
}

TEST_F(MarkerDrag, AxisLineMovesTheOriginAtRelease) {
  struct Case {
    double grid, y;
    const char* measure;
    double origin;
  };
  // The measure is the distance from the old origin at 10: 12.3 gives 2.30 without a grid; with a
  // step of 0.5 the line snaps to 12.5 and gives 2.50.
  for (const Case& c : {Case{-1, 12.3, "    2.30", 12.3}, Case{0.5, 12.3, "    2.50", 12.5}}) {
    hg::setappdata(fig, "GridSize", rt::Value(c.grid));
    hg::setappdata(fig, "Xorigin", rt::Value(5.0));
    hg::setappdata(fig, "Yorigin", rt::Value(10.0));
    hg::setappdata(fig, "ViewXYAxes", rt::Value(1.0));
    gn::updatexyaxes(fig);
    // The model has to count as saved before the drag, or the checks of modified() below would
    // prove nothing.
    saved();
    pressat(-3, 10);  // on the x line, away from the y line
    ASSERT_EQ(hg::get_string(fig, "WindowButtonMotionFcn"), "gnomara('moveA')");
    pointerto(-3, c.y);
    EXPECT_EQ(text("indicateurM"), c.measure);
    // Motion only shifts the line; the origin is compared and stored at the release.
    EXPECT_FALSE(modified());
    releaseat(-3, c.y);
    EXPECT_EQ(key("Xorigin"), rt::Value(5.0));
    EXPECT_NEAR(key("Yorigin").scalar(), c.origin, 1e-9);
    EXPECT_EQ(text("indicateurM"), "--");
    EXPECT_EQ(hg::get_string(fig, "WindowButtonMotionFcn"), "gnomara('PointerPosition')");
    EXPECT_EQ(hg::get_string(fig, "WindowButtonUpFcn"), "");
    EXPECT_TRUE(modified());
  }
  // The y line moves the abscissa of the origin, held at the edge of the plan.
  pressat(5, -20);
  // The loop left Xorigin at 5. The pointer at -60 is held at -25, and -25 - 5 gives the measure
  // of -30.
  pointerto(-60, -20);
  EXPECT_EQ(text("indicateurM"), "  -30.00");
  releaseat(-60, -20);
  EXPECT_EQ(key("Xorigin"), rt::Value(-25.0));
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(MarkerDrag, SelectionRectangleClosesOnItsFixedCorner) {
  // All five points start on (2, 3), the corner that has to stay fixed.
  const hg::Handle rect = hg::line(ax, {{"Tag", "rectangleSGI"},
                                        {"XData", rt::Value::row({2, 2, 2, 2, 2})},
                                        {"YData", rt::Value::row({3, 3, 3, 3, 3})}});
  hg::set(fig, "WindowButtonMotionFcn", "gnomara('moveSGI')");
  struct Case {
    double x, y, ex, ey;
  };
  // The pointer may pass the fixed corner on either side, so width and height can run backwards;
  // (60, -60) is held at (25, -25).
  for (const Case& c : {Case{-4, 8, -4, 8}, {10, -1, 10, -1}, {60, -60, 25, -25}}) {
    pointerto(c.x, c.y);
    const std::vector<double> xs = hg::get(rect, "XData").to_doubles(),
                              ys = hg::get(rect, "YData").to_doubles();
    const std::vector<double> ex = {2, c.ex, c.ex, 2, 2}, ey = {3, 3, c.ey, c.ey, 3};
    ASSERT_EQ(xs.size(), 5u);
    ASSERT_EQ(ys.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_NEAR(xs[i], ex[i], 1e-9) << c.x << " " << i;
      EXPECT_NEAR(ys[i], ey[i], 1e-9) << c.x << " " << i;
    }
  }
  hg::delete_object(rect);  // the selection ended before this motion
  // movesgi finds no line with the tag and returns, so this motion must leave no error behind.
  pointerto(0, 0);
  EXPECT_TRUE(app.errors().empty());
}

}  // namespace
