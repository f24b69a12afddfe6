// The drags of the selected object, run from the real main window: a press on the object or
// one of its control points, pointer motions and the release, through the window's callbacks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "app/app_testutil.hpp"
#include "objectedit/editoperations.hpp"
#include "objectedit/editservices.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/prism.hpp"
#include "scene/verticalpanel.hpp"

namespace {

using rt::Matrix;
using rt::Value;

// Drives a drag as a user would: select() prepares the object, then press(), moveto() and
// release() send events in data coordinates of the plan axes. The results are read back from the
// object's application data, the read-out text and the window's callbacks.
struct ObjectDrags : gn::testing::MainWindowFixture {
  hg::Handle ax = 0;

  void SetUp() override {
    MainWindowFixture::SetUp();
    ax = hg::getappdata(fig, "axes2D").scalar();
    // Fixed limits keep the conversion from data units to pixels the same during a test.
    hg::set(ax, {{"XLim", Value::row({-20, 40})}, {"YLim", Value::row({-20, 40})}});
    // Grid size 0 turns snapping off; tests that need a grid set their own.
    hg::setappdata(fig, "GridSize", Value(0.0));
  }

  // Creates the object through the scene functions and returns its plan patch, the first handle
  // findobj lists for the tag. Any kind other than "Prism" makes a vertical panel, so the kind
  // must be the tag of what is created.
  hg::Handle make(const char* kind, std::initializer_list<std::initializer_list<double>> P) {
    if (std::string(kind) == "Prism")
      gn::createprism(fig, Matrix(P).to_value());
    else
      gn::createverticalpanel(fig, Matrix(P).to_value());
    return hg::findobj(ax, {{"Tag", Value(kind)}}).front();
  }
  // The object made the selected one, in `mode`, its plan patch taking the presses.
  void select(hg::Handle hs, const char* mode) {
    hg::setappdata(fig, "SelectedObject", Value(hs));
    hg::setappdata(hs, "mode", Value(mode));
    hg::set(hs, "ButtonDownFcn", "gnomara('ModifyObject')");
    // Starts from the saved state, so that a 0 read later through saved() comes from the drag.
    hg::setappdata(fig, "SaveStatus", Value(1.0));
  }
  void press(double x, double y) { app.pressAt(ax, x, y); }
  void moveto(double x, double y) {
    // Motion events take pixels of the figure, not data units, so the point is converted first.
    const auto px = hg::data_to_pixels(ax, x, y);
    hg::motion(fig, px[0], px[1]);
  }
  void release(double x, double y) { app.releaseAt(ax, x, y); }

  std::string measure() const { return text("indicateurM"); }
  static Matrix outline(hg::Handle hs) {
    return Matrix::from_value(hg::getappdata(hs, "polygone"));
  }
  double saved() const { return hg::getappdata(fig, "SaveStatus").scalar(); }
  static double num(hg::Handle h, const char* key) { return hg::getappdata(h, key).scalar(); }
};

// Compares corner by corner in order, so a result with the same corners in another order fails.
// The ASSERT on the row count leaves only this helper, before any index could pass the end; the
// calling test goes on. The tolerance of 1e-6 absorbs the conversion through pixels.
void expect_points(const Matrix& P, const std::vector<std::array<double, 2>>& want) {
  ASSERT_EQ(P.rows, want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(P(i, 0), want[i][0], 1e-6) << "point " << i + 1;
    EXPECT_NEAR(P(i, 1), want[i][1], 1e-6) << "point " << i + 1;
  }
}

TEST_F(ObjectDrags, MoveSnapsToTheGridFromTheClick) {
  const hg::Handle hs = make("Prism", {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  select(hs, "move");
  hg::setappdata(fig, "GridSize", Value(0.5));
  // On a grid of 0.5 the press at (1.2, 3.9) becomes (1, 4), which Ptemp on the root object holds
  // twice, as x, y, x, y.
  press(1.2, 3.9);
  const Value P = hg::getappdata(hg::kRoot, "Ptemp");
  ASSERT_EQ(P.numel(), 4u);
  EXPECT_EQ((std::vector<double>{P[0], P[1], P[2], P[3]}), (std::vector<double>{1, 4, 1, 4}));
  EXPECT_EQ(hg::get_callback(fig, "WindowButtonMotionFcn").text(), "gnomara('moveOBJ')");
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "fleur");

  // The pointer snaps to (2.5, 4), which is (1.5, 0) from the stored start. The outline moves by
  // that difference, so the corners stay on the grid wherever the object was pressed.
  moveto(2.74, 4.1);
  expect_points(outline(hs), {{1.5, 0}, {5.5, 0}, {5.5, 4}, {1.5, 4}});
  EXPECT_EQ(measure(), "    1.50     0.00 [m]");
  EXPECT_NEAR(hg::getappdata(hs, "X")[0], 1.5, 1e-9);  // the 3D mesh moves with the outline
  moveto(2.6, 4.2);                                    // same snapped position: [0 0]
  expect_points(outline(hs), {{1.5, 0}, {5.5, 0}, {5.5, 4}, {1.5, 4}});
  release(2.6, 4.2);
  EXPECT_EQ(saved(), 0);
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
  // One shadow copy is left in the axes after the move.
  EXPECT_EQ(hg::findobj(ax, {{"Tag", Value("shadowcopy")}}).size(), 1u);
}

TEST_F(ObjectDrags, APressStoresTheStartOnTheGrid) {
  const hg::Handle hs = make("Prism", {{-2, 0}, {4, 0}, {4, 4}, {-2, 4}});
  struct Case {
    double grid, x, y, sx, sy;
  };
  // With grid 0.5, 1.26 is 2.52 steps and rounds to 3, giving 1.5. Halves round away from zero:
  // 1.5 on a grid of 1 gives 2, and -1.25 on 0.5 is -2.5 steps, giving -1.5. Grid 0 keeps the
  // position as pressed.
  for (const Case& c : {Case{0.5, 1.26, 2.0, 1.5, 2.0},
                        {0, 1.26, 2.1, 1.26, 2.1},
                        {1, 1.5, 2.4, 2, 2},
                        {0.5, -1.25, 1.0, -1.5, 1.0}}) {
    select(hs, "move");
    hg::setappdata(fig, "GridSize", Value(c.grid));
    press(c.x, c.y);
    const Value P = hg::getappdata(hg::kRoot, "Ptemp");
    ASSERT_EQ(P.numel(), 4u);
    // Even places of Ptemp hold x and odd places hold y.
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_NEAR(P[i], i % 2 == 0 ? c.sx : c.sy, 1e-9) << "grid " << c.grid << " x " << c.x;
    release(c.x, c.y);
  }
}

TEST_F(ObjectDrags, AFailedStepEndsTheDragAndChangesNothing) {
  const hg::Handle hs = make("Prism", {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  select(hs, "move");
  hg::rmappdata(hs, "handle3D");  // a broken record: the step cannot draw the object
  // Kept to show that the plan patch, and not just the stored outline, is unchanged after the
  // failure.
  const Value plan = hg::get(hs, "Vertices");
  press(2, 2);
  moveto(3, 2);
  EXPECT_FALSE(app.takeErrors().empty());
  // The motion callback is back to plain pointer tracking while the release callback remains, so
  // the button can still end the drag in the usual way.
  EXPECT_EQ(hg::get_callback(fig, "WindowButtonMotionFcn").text(), "gnomara('PointerPosition')");
  EXPECT_EQ(hg::get_callback(fig, "WindowButtonUpFcn").text(), "gnomara('endmoveOBJ')")
      << "the release still ends the drag";
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
  expect_points(outline(hs), {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  EXPECT_EQ(hg::get(hs, "Vertices"), plan);
  // A later motion no longer reaches the drag, so the outline stays where it was.
  moveto(4, 2);
  expect_points(outline(hs), {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
}

// Nor does it refresh the scene: the second press of a double click follows at once.
TEST_F(ObjectDrags, ClickWithoutMotionChangesNothing) {
  // Each mode has its own press and release functions, and all of them must notice that nothing
  // moved: SaveStatus stays 1 and the release callback is removed.
  for (const char* mode : {"move", "rotate", "lift", "height"}) {
    SCOPED_TRACE(mode);
    const hg::Handle hs = make("Prism", {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    select(hs, mode);
    press(3, 3);
    release(3, 3);
    EXPECT_EQ(saved(), 1);
    expect_points(outline(hs), {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
    EXPECT_EQ(hg::get_callback(fig, "WindowButtonUpFcn").text(), "");
  }
}

TEST_F(ObjectDrags, RotateAppliesWholeDegreesAndKeepsTheRest) {
  const hg::Handle hs = make("Prism", {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  select(hs, "rotate");
  hg::setappdata(hs, "centreRotation", Value::row({2, 2}));
  // A point on a circle of radius 1.5 around the rotation centre (2, 2), at an angle in degrees.
  auto at = [](double deg) {
    const double a = deg * std::numbers::pi / 180;
    return std::array<double, 2>{2 + 1.5 * std::cos(a), 2 + 1.5 * std::sin(a)};
  };
  press(at(0)[0], at(0)[1]);
  // Of the 30.4 degrees, 30 are applied. The remaining 0.4 is not lost: the next motion, to 31.1,
  // brings the total to 31.
  moveto(at(30.4)[0], at(30.4)[1]);
  EXPECT_EQ(num(hs, "alpha"), 30);
  EXPECT_EQ(measure(), "  30.0 °");
  const double a = 30 * std::numbers::pi / 180;
  // The corner (0, 0) lies at (-2, -2) from the centre. Turned by 30 degrees its x becomes 2 -
  // 1.732 + 1, about 1.268.
  EXPECT_NEAR(outline(hs)(0, 0), 2 - 2 * std::cos(a) + 2 * std::sin(a), 1e-9);
  moveto(at(31.1)[0], at(31.1)[1]);
  EXPECT_EQ(num(hs, "alpha"), 31);
  EXPECT_EQ(measure(), "  31.0 °");
  release(at(31.1)[0], at(31.1)[1]);
  // The drag's reference vector belongs to one drag and must not be left for the next.
  EXPECT_FALSE(hg::isappdata(hs, "vref"));
  EXPECT_EQ(saved(), 0);
}

TEST_F(ObjectDrags, TheRotationReadOutIsTheAngleFromTheStart) {
  const hg::Handle hs = make("Prism", {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  select(hs, "rotate");
  hg::setappdata(hs, "centreRotation", Value::row({2, 2}));
  auto at = [](double deg) {
    const double a = deg * std::numbers::pi / 180;
    return std::array<double, 2>{2 + 1.5 * std::cos(a), 2 + 1.5 * std::sin(a)};
  };
  press(at(0)[0], at(0)[1]);
  // A full clockwise turn in steps of 45 degrees.
  const std::vector<std::pair<double, const char*>> steps = {
      {-45, " -45.0 °"},  {-90, " -90.0 °"},  {-135, "-135.0 °"}, {-180, " 180.0 °"},
      {-225, " 135.0 °"}, {-270, "  90.0 °"}, {-315, "  45.0 °"}, {-360, "   0.0 °"}};
  for (const auto& [deg, shown] : steps) {
    moveto(at(deg)[0], at(deg)[1]);
    EXPECT_EQ(measure(), shown) << deg;
    EXPECT_EQ(num(hs, "alpha"), deg);
  }
  release(at(0)[0], at(0)[1]);
  // After the full turn the corners are back in place within the tolerance, so the eight steps add
  // up without drift.
  expect_points(outline(hs), {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
}

TEST_F(ObjectDrags, LiftAndHeightStopAtTheirLimits) {
  struct Case {
    const char* kind;
    const char* mode;
    const char* key;
    double start, down, want, back, wantBack;
  };
  // The prism starts at altitude 0.5 and goes down 2, which would give -1.5 and stops at 0. The
  // panel starts at height 3 and goes down 5, which would give -2 and stops at 0.01, so a wall
  // keeps some height.
  const std::vector<Case> cases = {
      {"Prism", "lift", "altitude", 0.5, 2, 0, 1, 1},
      {"Vpanel", "height", "height", 3, 5, 0.01, 1, 1.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const hg::Handle hs = std::string(c.kind) == "Prism"
                              ? make("Prism", {{0, 0}, {4, 0}, {4, 4}, {0, 4}})
                              : make("Vpanel", {{0, 2}, {4, 2}});
    gn::updateselectedobject(hs, c.mode, Value(c.start), fig);
    select(hs, c.mode);
    press(2, 2);
    moveto(2, 2 - c.down);
    EXPECT_NEAR(num(hs, c.key), c.want, 1e-12);
    // Moving back counts from the limit, not from where the pointer overshot it: 1 up gives
    // altitude 1, or height 1.01. Counting from the start would leave both at their limits.
    moveto(2, 2 - c.down + c.back);
    EXPECT_NEAR(num(hs, c.key), c.wantBack, 1e-12);
    release(2, 2 - c.down + c.back);
    EXPECT_EQ(saved(), 0);
  }
}

// A refresh that changes the window's drag state and then fails: every step of every drag
// (the press, each motion, the end) puts the state back and ends the drag.
struct FailingRefresh {
  FailingRefresh() {
    // Changes each piece of window state that the test checks afterwards, then throws, so a step
    // that restores just part of it is caught.
    auto spoil = [](hg::Handle f) {
      hg::setappdata(f, "NoUpdates", Value(1.0));
      hg::setappdata(f, "CurrentFunction", Value("CreatePolygon"));
      hg::set(f, {{"Pointer", "watch"}, {"WindowButtonMotionFcn", "gnomara('moveOBJ')"}});
      throw rt::RuntimeError("refresh failed");
    };
    // The services stay installed when the object goes out of scope, as it has no destructor; the
    // test calls register_gnomara before the steps that must succeed.
    gn::set_edit_services(
        {spoil, [spoil](hg::Handle f, const std::string&, hg::Handle) { spoil(f); }, spoil, spoil});
  }
};

TEST_F(ObjectDrags, AFailingStepPutsTheWindowStateBack) {
  struct Case {
    const char* mode;
    bool shift;  // a shift click copies the object first: the press fails
    std::array<double, 2> to;
    const char* release;  // what the failed step found: the release of a drag that started
  };
  // Without shift the press succeeds and the first motion fails, so the release callback of that
  // mode stays. With shift the press itself fails while copying, no drag starts, and the release
  // callback is empty.
  const std::vector<Case> cases = {
      {"move", false, {3, 2}, "gnomara('endmoveOBJ')"},
      {"lift", false, {2, 3}, "gnomara('endliftOBJ')"},
      {"rotate", false, {2, 3}, "gnomara('endrotateOBJ')"},
      {"move", true, {3, 2}, ""},
      {"rotate", true, {2, 3}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.shift ? " shift" : ""));
    const hg::Handle hs = make("Prism", {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    select(hs, c.mode);
    // The press at (2, 2) is away from this centre, so the rotation has a direction to start from.
    hg::setappdata(hs, "centreRotation", Value::row({0, 0}));
    hg::setappdata(fig, "NoUpdates", Value(0.0));
    hg::setappdata(fig, "CurrentFunction", Value());
    const Value plan = hg::get(hs, "Vertices");
    {
      const FailingRefresh failing;
      app.pressAt(ax, 2, 2, 0, hg::Button::Left, {c.shift, false, false});
      // After a failed press there is no drag to move.
      if (!c.shift) moveto(c.to[0], c.to[1]);
    }
    EXPECT_FALSE(app.takeErrors().empty());
    EXPECT_EQ(hg::getappdata(fig, "NoUpdates").scalar(), 0);
    EXPECT_TRUE(hg::getappdata(fig, "CurrentFunction").isempty());
    EXPECT_EQ(hg::get_callback(fig, "WindowButtonMotionFcn").text(), "gnomara('PointerPosition')");
    EXPECT_EQ(hg::get_callback(fig, "WindowButtonUpFcn").text(), c.release);
    EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
    // Another motion moves nothing: the drag has stopped.
    gn::register_gnomara();
    moveto(c.to[0] + 1, c.to[1] + 1);
    EXPECT_TRUE(app.takeErrors().empty());
    if (c.shift) {
      EXPECT_EQ(hg::get(hs, "Vertices"), plan);
    }
    // The release ends it with its refresh: the steps before the failure may have changed
    // the object.
    hg::setappdata(fig, "SaveStatus", Value(1.0));
    release(c.to[0] + 1, c.to[1] + 1);
    EXPECT_TRUE(app.takeErrors().empty());
    EXPECT_EQ(hg::get_callback(fig, "WindowButtonUpFcn").text(), "");
    EXPECT_EQ(saved(), c.shift ? 1 : 0) << "refreshed when a drag had started";
    hg::setappdata(fig, "SelectedObject", Value());
    // Removes every prism, including a copy that a shift press may have left. The 3D object is a
    // separate one, reached through handle3D, so it is deleted while the plan patch holding that
    // handle still exists.
    for (const hg::Handle o : hg::findobj(ax, {{"Tag", Value("Prism")}})) {
      hg::delete_object(hg::getappdata(o, "handle3D").scalar());
      hg::delete_object(o);
    }
  }
}

TEST_F(ObjectDrags, AShiftDragPullsACopyOutOfTheObject) {
  const hg::Handle hs = make("Prism", {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  hg::setappdata(hs, "nom", Value("Kitchen"));
  hg::set(hs, "UserData", Value("Kitchen"));
  select(hs, "move");
  // The modifiers are given as three flags, the first of which is shift.
  app.pressAt(ax, 2, 2, 0, hg::Button::Left, {true, false, false});
  moveto(7, 2);
  release(7, 2);
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
  const std::vector<hg::Handle> prisms = hg::findobj(ax, {{"Tag", Value("Prism")}});
  ASSERT_EQ(prisms.size(), 2u);
  // The object pressed is known by its handle, so the other prism is the copy, whatever order
  // findobj lists them in.
  const hg::Handle copy = prisms.front() == hs ? prisms.back() : prisms.front();
  EXPECT_EQ(hg::getappdata(copy, "nom").str(), "Copy0001OfKitchen");
  // The copy holds the old place; the object went with the pointer.
  expect_points(outline(copy), {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  expect_points(outline(hs), {{5, 0}, {9, 0}, {9, 4}, {5, 4}});
}

// Adds control points to the drag fixture. Most tests build one marker per point themselves and
// press it directly, which chooses the point by its marker; the resize test instead uses the
// single marker object that the application makes.
struct ControlPoints : ObjectDrags {
  // The markers of the control points, as the selection shows them.
  std::vector<hg::Handle> markers(const std::vector<std::array<double, 2>>& at) {
    std::vector<hg::Handle> m;
    for (std::size_t i = 0; i < at.size(); ++i)
      m.push_back(hg::line(ax, {{"XData", at[i][0]},
                                {"YData", at[i][1]},
                                {"ZData", 1300.0},
                                {"Marker", "s"},
                                {"Tag", "controlpoints"},
                                {"UserData", static_cast<double>(i + 1)},
                                {"ButtonDownFcn", "gnomara('preparemoveCP')"}}));
    return m;
  }
  // The press goes to the marker itself, so its pixel position of (0, 0) does not choose the
  // point.
  void grab(hg::Handle marker) { hg::press_on(marker, {0, 0, hg::Button::Left}); }
  static void expect_at(hg::Handle m, double x, double y) {
    EXPECT_NEAR(hg::get(m, "XData")[0], x, 1e-9);
    EXPECT_NEAR(hg::get(m, "YData")[0], y, 1e-9);
  }
};

// The resize mode marks the middle of every side with one marker object of as many points (an
// outline of 10^5 corners makes one object, not 10^5); a press takes the point nearest the
// pointer, whose side then moves, and the release puts every point on its side's middle again.
TEST_F(ControlPoints, OneMarkerHoldsEverySidesPointAndTheNearestIsDragged) {
  const hg::Handle hs = make("Prism", {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  select(hs, "resize");
  // Makes the markers for the current mode, so the mode must be set by select() first.
  gn::initmodifyobject(fig);
  const std::vector<hg::Handle> m = hg::findobj(ax, {{"Tag", Value("controlpoints")}});
  ASSERT_EQ(m.size(), 1u);
  // The marker's points against (x, y) pairs, within the pointer's rounding to pixels.
  const auto expect_marks = [&](const std::vector<std::array<double, 2>>& want, const char* when) {
    const std::vector<double> xs = hg::get(m[0], "XData").to_doubles();
    const std::vector<double> ys = hg::get(m[0], "YData").to_doubles();
    ASSERT_EQ(xs.size(), want.size()) << when;
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(xs[i], want[i][0], 1e-6) << when << ", point " << i + 1;
      EXPECT_NEAR(ys[i], want[i][1], 1e-6) << when << ", point " << i + 1;
    }
  };
  expect_marks({{2, 0}, {4, 2}, {2, 4}, {0, 2}}, "made");
  EXPECT_EQ(hg::get_string(m[0], "Marker"), "s");
  EXPECT_EQ(hg::get_string(m[0], "LineStyle"), "none");
  EXPECT_EQ(hg::get_double(m[0], "MarkerSize"), 6.0);
  // The nearest point is (4, 2), the middle of the right side, so that side moves.
  press(4, 2.1);
  moveto(5, 2);
  expect_points(outline(hs), {{0, 0}, {5, 0}, {5, 4}, {0, 4}});
  // During the drag the neighbours keep their old places: (2, 0) is no longer the middle of a side
  // that now runs from 0 to 5. The release moves it to 2.5.
  expect_marks({{2, 0}, {5, 2}, {2, 4}, {0, 2}}, "the point pressed follows");
  release(5, 2);
  expect_marks({{2.5, 0}, {5, 2}, {2.5, 4}, {0, 2}}, "released");
  EXPECT_EQ(saved(), 0);
}

TEST_F(ControlPoints, SquareEdgeMovesParallelToItself) {
  // One motion outwards and one inwards: the read-out is the distance of 1 without a sign in both.
  for (const double y : {-1.0, 1.0}) {
    const hg::Handle hs = make("Prism", {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    select(hs, "resize");
    const auto m = markers({{2, 0}, {4, 2}, {2, 4}, {0, 2}});
    grab(m[0]);
    moveto(2, y);
    expect_points(outline(hs), {{0, y}, {4, y}, {4, 4}, {0, 4}});
    EXPECT_EQ(measure(), "    1.00 [m]");
    release(2, y);
    // The neighbouring sides now run from y to 4, so their middles lie at 1.5 for -1 and at 2.5
    // for 1.
    expect_at(m[1], 4, (4 + y) / 2);
    expect_at(m[3], 0, (4 + y) / 2);
    EXPECT_EQ(saved(), 0);
    for (const hg::Handle h : m) hg::delete_object(h);
  }
}

TEST_F(ControlPoints, WallEndSlidesAlongItsLine) {
  const hg::Handle hs = make("Vpanel", {{0, 0}, {4, 0}});
  select(hs, "resize");
  const auto m = markers({{0, 0}, {4, 0}});
  grab(m[1]);
  // The pointer is projected onto the wall's line: (6, 3) becomes (6, 0), so the wall keeps its
  // direction.
  moveto(6, 3);
  expect_points(outline(hs), {{0, 0}, {6, 0}});
  expect_at(m[1], 6, 0);
  EXPECT_EQ(measure(), "    6.00 [m]");
  moveto(-2, 1);
  expect_points(outline(hs), {{0, 0}, {-2, 0}});
  // The sign is taken against the wall's direction before the step. Passing the fixed end gives
  // -2; the wall then points the other way, so going on to -3 reads as 3.
  EXPECT_EQ(measure(), "   -2.00 [m]");
  moveto(-3, 0);
  expect_points(outline(hs), {{0, 0}, {-3, 0}});
  EXPECT_EQ(measure(), "    3.00 [m]");
  release(-3, 0);
}

TEST_F(ControlPoints, WallEndOntoTheOtherEndIsRefused) {
  const hg::Handle hs = make("Vpanel", {{0, 0}, {4, 0}});
  select(hs, "resize");
  const auto m = markers({{0, 0}, {4, 0}});
  grab(m[1]);
  moveto(0, 3);  // onto the line's foot at the other end: no wall is left
  moveto(5, 0);
  release(5, 0);
  const Matrix P = outline(hs);
  // A wall without length has no direction, and dividing by its length would give values that are
  // not finite.
  for (const double v : P.data) EXPECT_TRUE(std::isfinite(v));
  // The later motion to (5, 0) works because the refused step left the wall's direction intact.
  expect_points(P, {{0, 0}, {5, 0}});
}

// On the grid, a point square to the wall's line through the other end projects onto that end
// within rounding (s of 10^-16): no wall would be left. The step is refused, the wall stays as
// at the last good step, and the release draws the mask of the wall as it is.
TEST_F(ControlPoints, WallEndWithinRoundingOfTheOtherEndIsRefused) {
  const hg::Handle hs = make("Vpanel", {{13, 14}, {10, 10}});
  select(hs, "resize");
  hg::setappdata(fig, "GridSize", Value(1.0));
  const auto m = markers({{13, 14}, {10, 10}});
  grab(m[0]);
  moveto(16, 18);
  // Ten units from the fixed end along (0.6, 0.8), so this grid point lies exactly on the wall's
  // line and becomes the last good step.
  expect_points(outline(hs), {{16, 18}, {10, 10}});
  moveto(14, 7);  // (4, -3) from the other end, square to the direction (0.6, 0.8)
  EXPECT_TRUE(app.takeErrors().empty());
  expect_points(outline(hs), {{16, 18}, {10, 10}});
  expect_at(m[0], 16, 18);
  release(14, 7);
  EXPECT_TRUE(app.takeErrors().empty());
  EXPECT_EQ(saved(), 0);
  const hg::Handle own = hg::getappdata(fig, "handles").field("Smasks").scalar();
  // The mask is read right after the release and compared with one forced from the stored wall;
  // equal vertices show that the release did not draw it from the refused position.
  const Value shown = hg::get(own, "Vertices");
  EXPECT_FALSE(shown.isempty()) << "the wall's own mask";
  gn::edit_services().updatemasks(fig, "force", hs);
  EXPECT_EQ(hg::get(own, "Vertices"), shown) << "the mask of the wall as it is";
}

TEST_F(ControlPoints, DrawPutsThePointOnTheGridFromTheOrigin) {
  const hg::Handle hs = make("Prism", {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  select(hs, "draw");
  hg::setappdata(fig, "GridSize", Value(1.0));
  hg::setappdata(fig, "Xorigin", Value(10.0));
  hg::setappdata(fig, "Yorigin", Value(20.0));
  const auto m = markers({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  grab(m[2]);
  moveto(12.4, 25.6);
  // From the origin (10, 20) the pointer is at (2.4, 5.6), which snaps to (2, 6) and gives the
  // corner (12, 26). The read-out shows the position from the origin.
  expect_points(outline(hs), {{0, 0}, {4, 0}, {12, 26}, {0, 4}});
  EXPECT_EQ(measure(), "    2.00     6.00 [m]");
  release(12.4, 25.6);
}

TEST_F(ControlPoints, EdgeWithoutLengthStays) {
  const hg::Handle hs = make("Prism", {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  gn::updateselectedobject(hs, "drawresize",
                           Matrix{{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}.to_value(), fig);
  select(hs, "resize");
  const auto m = markers({{2, 0}, {4, 0}, {4, 2}, {2, 4}, {0, 2}});
  // The marker of that side; its drag must leave the outline as it is and bring no values that are
  // not finite.
  grab(m[1]);
  moveto(6, 1);
  release(6, 1);
  const Matrix P = outline(hs);
  for (const double v : P.data) EXPECT_TRUE(std::isfinite(v));
  expect_points(P, {{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}});
}

}  // namespace
