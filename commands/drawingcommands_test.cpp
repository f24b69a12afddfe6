// The plan drawing tools in a main window: scripted clicks and keys draw polygons and
// segments, and the window is given back as it was whichever way the drawing ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands_testutil.hpp"
#include "objectedit/drawingtools.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/objectkinds.hpp"

namespace {

// One user gesture: a click at a plan point (button and modifiers), or a key.
struct Step {
  // Plan coordinates in data units, not pixels; unused when `key` is set.
  double x = 0, y = 0;
  hg::Button button = hg::Button::Left;
  hg::Modifiers mods{};
  // Only the value 2 is treated apart, as a double click; play sends anything else as one click.
  int clicks = 1;
  // Zero means no key, so play tests this field before it looks at the click.
  int key = 0;  // a character: a key rather than a click
};
Step at(double x, double y) {
  return {x, y};
}
// The position may be left out because a right click takes back a point and adds none.
Step right(double x = 0, double y = 0) {
  return {x, y, hg::Button::Right};
}
// A shift click ends the drawing like 'c' or 'e' and adds no point of its own, so its position may
// be left out too.
Step shift(double x = 0, double y = 0) {
  return {x, y, hg::Button::Left, {true, false, false}};
}
Step typed(int c) {
  Step s;
  s.key = c;
  return s;
}

// Drives a drawing tool in a saved main window. A test starts a tool with keep() as its callback,
// feeds it gestures through play, then reads `result`: no value means the tool is still running,
// an empty value that it was cancelled, anything else is the drawn shape.
struct Drawing : gn::testing::CommandsTest {
  std::optional<rt::Value> result;  // set when the tool has ended

  hg::Handle plan() const { return hg::getappdata(fig, "axes2D").scalar(); }
  // The callback writes into the fixture, so a test that draws several times must reset `result`
  // first, or an earlier outcome would pass for the new one.
  gn::DrawingDone keep() {
    return [this](const rt::Value& shape) { result = shape; };
  }
  // A key takes precedence over a click, and a double click is sent with the default button and no
  // modifiers, whatever the step holds.
  void play(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (s.key) {
        app.key(fig, s.key);
      } else if (s.clicks == 2) {
        app.clickAt(plan(), s.x, s.y);
        app.clickAt(plan(), s.x, s.y);  // the second click of a double click follows
      } else {
        app.clickAt(plan(), s.x, s.y, 0, s.button, s.mods);
      }
    }
  }
  // Counts the dots, edges and helper lines a tool draws on the plan while it runs; any left over
  // after the end would stay visible.
  std::size_t temporary_items() const {
    std::size_t n = 0;
    for (const char* tag : {"temp", "temppoint1", "temppoint2", "templine"})
      n += hg::findall(plan(), {{"Tag", rt::Value(tag)}}).size();
    return n;
  }
  // The window as it is between drawings.
  void expect_idle() const {
    // Both entries are filled while a tool runs, so both must be empty again before the next one
    // starts.
    EXPECT_TRUE(key("CurrentFunction").isempty());
    EXPECT_TRUE(key("temp").isempty());
    EXPECT_EQ(hg::get_callback(fig, "KeyPressFcn").text(), "gnomara('Keyboard')");
    EXPECT_TRUE(hg::get_callback(fig, "WindowButtonDownFcn").empty());
    EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
    // Snap mode swaps this handler for the one of PointerGlue, so the check also covers leaving a
    // drawing in snap mode.
    EXPECT_EQ(hg::get_callback(fig, "WindowButtonMotionFcn").text(), "gnomara('PointerPosition')");
    EXPECT_EQ(hg::get_string(control("mode"), "String"), "none");
    EXPECT_EQ(hg::get_string(control("object"), "String"), "none");
    EXPECT_EQ(temporary_items(), 0u);
  }
  static rt::Matrix matrix(const rt::Value& v) { return rt::Matrix::from_value(v); }
};

TEST_F(Drawing, APolygonDrawsWhileTheWindowStaysLive) {
  gn::createpolygon(keep());
  EXPECT_EQ(key("CurrentFunction").str(), "CreatePolygon");
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "crosshair");
  EXPECT_EQ(hg::get_string(control("object"), "String"), "... creating a polygon ...");
  EXPECT_EQ(hg::get_string(control("mode"), "String"), "normal");
  // The keyboard handler is out of the way while the tool owns the keys.
  EXPECT_NE(hg::get_callback(fig, "KeyPressFcn").text(), "gnomara('Keyboard')");
  // The points are rounded to whole units here: (0.2, -0.3) becomes (0, 0) and (4.4, 0.1) becomes
  // (4, 0).
  play({at(0.2, -0.3), at(4.4, 0.1)});
  EXPECT_FALSE(result);
  EXPECT_EQ(hg::findall(plan(), {{"Tag", rt::Value("temp")}}).size(), 3u);  // 2 dots, 1 edge
  hg::motion(fig, 100, 100);  // the view goes on answering between clicks
  play({at(3.6, 3.2), typed('c')});
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, rt::Matrix({{0, 0}, {4, 0}, {4, 3}}).to_value());
  expect_idle();
}

TEST_F(Drawing, KeysAndClicksShapeThePolygon) {
  // With a step of 0.5, -0.25 is exactly half a step and goes to -0.5, while 2.26 is 4.52 steps
  // and goes to 2.5.
  hg::setappdata(fig, "GridSize", rt::Value(0.5));
  struct Case {
    const char* what;
    std::vector<Step> steps;
    rt::Matrix outline;  // empty: the drawing goes on
  };
  // In the horizontal and vertical case, 'H' turns (3, 2) into (3, 0) and (7, 7) into (7, 0),
  // which the right click removes. 'v' then measures from (3, 0), so (5, 4) becomes (3, 4), and
  // 'n' frees the last point. Key letters count in either case.
  const std::vector<Case> cases = {
      {"grid rounding, halves away from zero",
       {at(0.24, -0.25), at(2.1, 0), at(2, 2.26), typed('e')},
       rt::Matrix({{0, -0.5}, {2, 0}, {2, 2.5}})},
      {"a right click takes back the last point",
       {at(0, 0), at(3, 0), at(9, 9), right(), at(3, 3), typed('c')},
       rt::Matrix({{0, 0}, {3, 0}, {3, 3}})},
      {"right clicks can empty the drawing, then a new first point",
       {right(), at(5, 5), right(), at(0, 0), at(1, 0), at(1, 1), shift()},
       rt::Matrix({{0, 0}, {1, 0}, {1, 1}})},
      {"closing with fewer than three points does nothing",
       {at(0, 0), at(2, 0), typed('c'), typed('E'), shift(), at(2, 2), typed('C')},
       rt::Matrix({{0, 0}, {2, 0}, {2, 2}})},
      {"horizontal and vertical follow the last point, also after an undo",
       {typed('H'), at(0, 0), at(3, 2), at(7, 7), right(), typed('v'), at(5, 4), typed('n'),
        at(-1, 3), typed('c')},
       rt::Matrix({{0, 0}, {3, 0}, {3, 4}, {-1, 3}})},
      {"a double click adds one point",
       {at(0, 0), {2, 0, hg::Button::Left, {}, 2}, at(2, 2), typed('c')},
       rt::Matrix({{0, 0}, {2, 0}, {2, 2}})},
      {"other keys and an empty snap set change nothing",
       {typed('s'), typed('x'), at(0, 0), at(1, 0), at(0, 1), typed('c')},
       rt::Matrix({{0, 0}, {1, 0}, {0, 1}})},
  };
  // All cases share one window, so expect_idle at the end of each also proves a clean start for
  // the next.
  for (const Case& c : cases) {
    result.reset();
    gn::createpolygon(keep());
    play(c.steps);
    // This must stop the test, because the next line dereferences the optional.
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(*result, c.outline.to_value()) << c.what;
    expect_idle();
  }
}

TEST_F(Drawing, EscapeCancelsAndGivesTheWindowBack) {
  for (bool segment : {false, true}) {
    result.reset();
    segment ? gn::createsegment(keep()) : gn::createpolygon(keep());
    // 27 is the escape character. Both tools hold enough points to finish by then, so this shows
    // that escape discards even a complete shape.
    play({at(0, 0), at(2, 0), at(2, 2), typed(27)});
    // The callback is run on a cancel too, with an empty value, so a caller can tell that the
    // drawing is over.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isempty());
    expect_idle();
  }
}

TEST_F(Drawing, WithoutAGridPointsAreTakenAtThePointer) {
  // A grid size of 0 turns rounding off.
  hg::setappdata(fig, "GridSize", rt::Value(0.0));
  gn::createpolygon(keep());
  play({at(0.13, 0.27), at(2.71, 0.05), at(1.5, 1.99), typed('c')});
  ASSERT_TRUE(result);
  const rt::Matrix P = matrix(*result);
  ASSERT_EQ(P.rows, 3u);
  EXPECT_NEAR(P(0, 0), 0.13, 1e-9);
  EXPECT_NEAR(P(1, 0), 2.71, 1e-9);
  EXPECT_NEAR(P(2, 1), 1.99, 1e-9);
}

TEST_F(Drawing, ThreePointsOnOneLineEndAsACancelWithAMessage) {
  std::string message;
  // The answer is lined up first, because the message box opens during the play call below.
  app.whenWaiting([&] {
    message = hg::get(app.byTag("MessageBox"), "String").cell_at(0).str();
    app.click(app.byTag("OKButton"));
  });
  gn::createpolygon(keep());
  // 'h' holds y at 0, so the points become (0, 0), (2, 0) and (4, 0). Three points are enough to
  // close, but on one line they do not make a polygon.
  play({typed('h'), at(0, 0), at(2, 5), at(4, -1), typed('c')});
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->isempty());
  EXPECT_NE(message.find("fewer than 3"), std::string::npos) << message;
  expect_idle();
}

TEST_F(Drawing, SnapModeGluesToTheSceneVertices) {
  // The vertices are (3.3, 0.4) twice and (0.7, 5.6). They are set before the tool starts, since
  // the snap set is already there when createpolygon returns.
  hg::setappdata(fig, "X", rt::Value::column({3.3, 0.7, 3.3}));
  hg::setappdata(fig, "Y", rt::Value::column({0.4, 5.6, 0.4}));
  gn::createpolygon(keep());
  const rt::Value snaps = key("temp");
  ASSERT_EQ(snaps.numel(), 2u);  // distinct, nearest the origin first
  // A snap point is held as one complex number, x in the real part and y in the imaginary part.
  EXPECT_EQ(snaps.complex_at(0), std::complex<double>(3.3, 0.4));
  play({typed('S')});
  EXPECT_EQ(hg::get_callback(fig, "WindowButtonMotionFcn").text(), "gnomara('PointerGlue')");
  EXPECT_EQ(hg::get_string(control("mode"), "String"), "snap");
  // A click near a vertex takes the vertex itself, unrounded; far from all, the grid point.
  const auto glued_click = [&](double x, double y) {
    // In snap mode the gluing hangs on the motion handler, so the pointer is first moved to the
    // spot, in pixels, and only then clicked.
    const std::array<double, 4> px = hg::data_to_pixels(plan(), x, y);
    hg::motion(fig, px[0], px[1]);
    app.clickAt(plan(), x, y);
  };
  glued_click(3.31, 0.41);
  glued_click(0.69, 5.58);
  // No vertex is near (4.2, -3.3), so it falls back to the grid point (4, -3).
  glued_click(4.2, -3.3);
  play({typed('c')});
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, rt::Matrix({{3.3, 0.4}, {0.7, 5.6}, {4, -3}}).to_value());
  expect_idle();
}

TEST_F(Drawing, SegmentsKeepTheirFirstPointAndMoveTheSecond) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    rt::Matrix segment;
  };
  // In the vertical case (6, 3) keeps the first point's x and becomes (2, 3). The third right
  // click in a row finds nothing to remove and must do no harm. In the last case (2.1, 1.9) rounds
  // onto (2, 2), and the segment is still handed over.
  const std::vector<Case> cases = {
      {"a third click moves the second point",
       {at(0, 0), at(3, 1), at(5, 2), typed('e')},
       rt::Matrix({{0, 0}, {5, 2}})},
      {"a right click takes back the second point",
       {at(1, 1), at(3, 1), right(), at(1, 4), shift()},
       rt::Matrix({{1, 1}, {1, 4}})},
      {"ending before the second point does nothing",
       {at(1, 1), typed('c'), shift(), at(2, 1), typed('C')},
       rt::Matrix({{1, 1}, {2, 1}})},
      {"vertical keeps the first point's x",
       {typed('v'), at(2, 0), at(6, 3), typed('c')},
       rt::Matrix({{2, 0}, {2, 3}})},
      {"two right clicks leave nothing, then a new first point",
       {at(1, 1), at(2, 2), right(), right(), right(), at(4, 4), at(4, 6), typed('e')},
       rt::Matrix({{4, 4}, {4, 6}})},
      {"a segment of zero length comes back as drawn",
       {at(2, 2), at(2.1, 1.9), typed('e')},
       rt::Matrix({{2, 2}, {2, 2}})},
  };
  for (const Case& c : cases) {
    result.reset();
    gn::createsegment(keep());
    EXPECT_EQ(key("CurrentFunction").str(), "CreateSegment") << c.what;
    play(c.steps);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(*result, c.segment.to_value()) << c.what;
    expect_idle();
  }
}

TEST_F(Drawing, ASecondToolCancelsTheFirst) {
  // The first tool gets its own callback, so that its cancel cannot be mistaken for the outcome of
  // the second.
  std::optional<rt::Value> first;
  gn::createpolygon([&](const rt::Value& s) { first = s; });
  play({at(0, 0), at(1, 0)});
  gn::createsegment(keep());
  // The first tool has already reported when createsegment returns, before any further gesture.
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isempty());
  EXPECT_EQ(key("CurrentFunction").str(), "CreateSegment");
  play({at(0, 0), at(0, 2), typed('c')});
  EXPECT_EQ(*result, rt::Matrix({{0, 0}, {0, 2}}).to_value());
  expect_idle();
}

TEST_F(Drawing, TheObjectCommandsCreateWhatWasDrawn) {
  struct Case {
    const char* command;
    std::vector<Step> steps;
    const char* kind;
  };
  const std::vector<Case> cases = {
      {"prism", {at(0, 0), at(4, 0), at(4, 3), at(0, 3), typed('c')}, "Prism"},
      {"horizontalpanel", {at(0, 0), at(2, 0), at(2, 2), shift()}, "Hpanel"},
      {"verticalpanel", {at(0, 0), at(5, 0), typed('e')}, "Vpanel"},
      {"solarpanel", {at(0, 3), at(4, 3), typed('e')}, "Spanel"},
      {"horizontalmesh", {at(-4, -4), at(-1, -4), at(-1, -1), typed('c')}, "Hmesh"},
      {"verticalmesh", {at(-4, 4), at(-1, 4), shift()}, "Vmesh"},
      {"prism", {at(0, 0), at(4, 0), typed(27)}, nullptr},  // cancelled: nothing made
  };
  for (const Case& c : cases) {
    // Clears the mark left by the previous case, so modified() speaks for this command alone.
    saved();
    const std::size_t before = gn::listobjects2d(fig).numel();
    // The command only starts the tool; the object is made later, when the drawing ends, and no
    // button refresh follows at this point.
    EXPECT_FALSE(run(item(c.command))) << c.command;  // returns at once
    EXPECT_FALSE(key("CurrentFunction").isempty());
    play(c.steps);
    const rt::Value objects = gn::listobjects2d(fig);
    EXPECT_EQ(objects.numel(), before + (c.kind ? 1 : 0)) << c.command;
    // A cancelled drawing must leave the model unmarked as well as add no object.
    EXPECT_EQ(modified(), c.kind != nullptr) << c.command;
    if (c.kind) {
      const std::vector<hg::Handle> kind = hg::findall(plan(), {{"Tag", rt::Value(c.kind)}});
      // One is right for each kind, as the table completes each kind once; the second prism is
      // cancelled.
      ASSERT_EQ(kind.size(), 1u) << c.command;
    }
    expect_idle();
  }
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(Drawing, TheImageCommandPlacesTheScaledPicture) {
  const std::string file = (app.home() / "site.png").string();
  rt::Value info = rt::Value::struct_array({1, 1}, {"Format", "Width", "Height"});
  info.set_field("Format", rt::Value("png"));
  info.set_field("Width", rt::Value(3.0));
  info.set_field("Height", rt::Value(2.0));
  app.services().infos[file] = info;
  // Two rows by three columns, matching the height and width above. The bytes run down the
  // columns, so the rows read 10 20 30 and 40 50 60.
  app.services().pictures[file] = {
      rt::Value::typed<std::uint8_t>(rt::ClassId::UInt8, {2, 3}, {10, 40, 20, 50, 30, 60}), {}};
  app.services().files.push_back({file});
  // The command returns while the scaling window is still open; the steps below work in that
  // window.
  EXPECT_FALSE(run(item("image")));
  const hg::Handle scaling = app.byTag("GnomaraS");
  const hg::Handle ax = hg::findall(scaling, {{"Type", rt::Value("axes")}}).front();
  app.clickAt(ax, 0, 0);
  app.clickAt(ax, 3, 4);
  // Lined up before the 's' key, which leads to the input dialog.
  answerDialog("10");
  app.key(scaling, 's');
  const std::vector<hg::Handle> images = hg::findall(plan(), {{"Tag", rt::Value("Image")}});
  ASSERT_EQ(images.size(), 1u);
  EXPECT_TRUE(modified());
  // The directory of the chosen file is kept in the window.
  EXPECT_EQ(key("ImageDirectory").str(), app.home().string());
  EXPECT_TRUE(app.errors().empty());
}

}  // namespace
