/*
 * Checks the typed wall length as a pure function over a table of cases, then drives the tool bar
 * and objects menu commands in a test window. The window tests create an object, run a control or
 * menu item by its tag and read the effect back from the object's application data, its graphics
 * properties or the number of scene faces. The typed-measure tests write "SelectedObject" and the
 * object's "mode" before they run the read-out, because the same typed text means a length, an
 * angle or a position depending on the mode. Answers to questions are likewise prepared before the
 * command that asks.
 */
#include "commands/objectcommands.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/commands_testutil.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/prism.hpp"
#include "scene/verticalpanel.hpp"

namespace {

// On the wall from (0,0) to (5,0), -3 keeps (5,0) and puts the other end 3 m from it at x = 2,
// while 3 keeps (0,0) and gives x = 3. A wall may also grow, as 8 shows. Two equal rows have no
// direction to measure along, so they give nothing whatever the length.
TEST(ResizedSegment, TheSignOfTheLengthTellsWhichEndStays) {
  struct Case {
    rt::Matrix wall;
    double L;
    std::optional<rt::Matrix> expected;
  };
  const std::vector<Case> cases = {
      // the end with the smaller x comes first in the fixed order
      {rt::Matrix({{0, 0}, {5, 0}}), -3, rt::Matrix({{2, 0}, {5, 0}})},
      {rt::Matrix({{0, 0}, {5, 0}}), 3, rt::Matrix({{0, 0}, {3, 0}})},
      {rt::Matrix({{5, 0}, {0, 0}}), -3, rt::Matrix({{5, 0}, {2, 0}})},  // rows keep their order
      {rt::Matrix({{5, 0}, {0, 0}}), 8, rt::Matrix({{8, 0}, {0, 0}})},
      {rt::Matrix({{1, 4}, {1, 0}}), 2, rt::Matrix({{1, 2}, {1, 0}})},  // equal x: smaller y first
      {rt::Matrix({{0, 0}, {5, 0}}), 0.0005, std::nullopt},
      {rt::Matrix({{0, 0}, {5, 0}}), -0.0009, std::nullopt},
      {rt::Matrix({{2, 2}, {2, 2}}), 1, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<rt::Matrix> r = gn::resizedsegment(c.wall, c.L);
    // Stops the test on a mismatch, because the loop below dereferences both optionals.
    ASSERT_EQ(r.has_value(), c.expected.has_value()) << c.L;
    if (!r) continue;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(r->data[i], c.expected->data[i], 1e-12) << c.L;
  }
}

struct ObjectCommands : gn::testing::CommandsTest {
  // Values are filled column by column, x before y: this is the triangle (0,0), (4,0), (0,3).
  hg::Handle panel() const {
    gn::createhorizontalpanel(fig, rt::Value::matrix(3, 2, {0, 4, 0, 0, 0, 3}));
    return newest("Hpanel");
  }
  // A wall of 5 m along the x axis, from (0,0) to (5,0).
  hg::Handle wall() const {
    gn::createverticalpanel(fig, rt::Value::matrix(2, 2, {0, 5, 0, 0}));
    return newest("Vpanel");
  }
  // Takes the first match in the plan axes. At least one object with the tag must exist, since
  // front() of an empty list is undefined.
  hg::Handle newest(const char* tag) const {
    return hg::findall(hg::getappdata(fig, "axes2D").scalar(), {{"Tag", rt::Value(tag)}}).front();
  }
  // A menu entry finds its object through its own UserData, so the object is stored there before
  // the entry runs.
  hg::Handle entry(const char* tag, hg::Handle hs) const {
    const hg::Handle h = item(tag);
    hg::set(h, "UserData", rt::Value(hs));
    return h;
  }
  // Writes just the selection record; no edit mode is started, so a test that needs one sets
  // "mode" itself.
  void select(hg::Handle hs) const { hg::setappdata(fig, "SelectedObject", rt::Value(hs)); }
  std::size_t faces() const { return hg::getappdata(fig, "Faces").rows(); }
};

// The height is held between 0 and 1000: -5 becomes 0, 2000 becomes 1000 and 2.5 passes unchanged.
TEST_F(ObjectCommands, TheDefaultHeightIsLimited) {
  struct Case {
    const char* typed;
    double height;
  };
  for (const Case& c : {Case{"-5", 0}, Case{"2000", 1000}, Case{"2.5", 2.5}}) {
    // Comes before each answer so that modified() below speaks of this run and not of an earlier
    // one.
    saved();
    answerField(c.typed);
    EXPECT_TRUE(run(control("objectheight")));
    EXPECT_EQ(key("ObjectHeight"), rt::Value(c.height)) << c.typed;
    EXPECT_TRUE(modified());
  }
  saved();
  // Text that is no number asks for no refresh and leaves the scene unmodified.
  answerField("tall");
  EXPECT_FALSE(run(control("objectheight")));
  EXPECT_FALSE(modified());
}

TEST_F(ObjectCommands, ATypedLengthOfAWallIsShownAndTooSmallOnesAreIgnored) {
  const hg::Handle w = wall();
  select(w);
  hg::setappdata(w, "mode", rt::Value("resize"));
  const hg::Handle readout = control("indicateurM");
  // A marker text that no measure can produce: finding it unchanged after 0.0005 proves that the
  // command wrote nothing.
  hg::set(readout, "String", "none");
  answerField("0.0005");
  run(readout);
  EXPECT_EQ(hg::get_string(readout, "String"), "none");
  answerField("-3");
  run(readout);
  // The first end moved: the wall is 3 m long, and the mode shows its new length.
  EXPECT_EQ(hg::get_string(readout, "String"), "    3.00 [m]");
  EXPECT_TRUE(modified());
}

// Out-of-range values are brought to the nearest limit rather than refused: 270 turns by 180, a
// lift of -1 becomes 0 and a height of 0 becomes 0.01. A move needs two numbers.
TEST_F(ObjectCommands, TypedRotationsLiftsAndHeightsAreLimited) {
  const hg::Handle p = panel();
  const hg::Handle w = wall();
  const hg::Handle readout = control("indicateurM");
  struct Case {
    hg::Handle object;
    const char* mode;
    const char* typed;
    const char* shown;
  };
  // The order matters: the cases share one read-out, and the last row expects the text that the
  // row before it left there.
  const std::vector<Case> cases = {{p, "rotate", "270", " 180.0 °"},
                                   {p, "rotate", "-20", " -20.0 °"},
                                   {w, "lift", "-1", "    0.00 [m]"},
                                   {w, "height", "0", "    0.01 [m]"},
                                   {w, "move", "1 2", "    1.00     2.00 [m]"},
                                   {w, "move", "3", "    1.00     2.00 [m]"}};  // unchanged
  for (const Case& c : cases) {
    select(c.object);
    hg::setappdata(c.object, "mode", rt::Value(c.mode));
    answerField(c.typed);
    run(readout);
    EXPECT_EQ(hg::get_string(readout, "String"), c.shown) << c.mode << " " << c.typed;
  }
  // Turns add up, each after its own limit: 180 and then -20 give 160.
  EXPECT_EQ(hg::getappdata(p, "alpha"), rt::Value(160));  // a horizontal panel turns its angle
  EXPECT_TRUE(app.errors().empty());
}

// A typed angle turns the object counter-clockwise, as a drag does, and its orientation
// follows: the openings of a horizontal panel are placed with it.
TEST_F(ObjectCommands, ATypedRotationTurnsCounterClockwiseAndKeepsTheOrientation) {
  const hg::Handle readout = control("indicateurM");
  for (const hg::Handle h : {panel(), wall()}) {
    SCOPED_TRACE(hg::get_string(h, "Tag"));
    // Starts from 10 rather than 0 so that adding the angle (10 + 90 = 100) can be told from
    // storing the typed one.
    hg::setappdata(h, "alpha", rt::Value(10.0));
    // The outline and its centre are read before the edit, which rewrites the outline.
    const rt::Matrix P0 = rt::Matrix::from_value(hg::getappdata(h, "polygone"));
    const rt::Value C = hg::getappdata(h, "centreRotation");
    select(h);
    hg::setappdata(h, "mode", rt::Value("rotate"));
    answerField("90");
    run(readout);
    const rt::Matrix P = rt::Matrix::from_value(hg::getappdata(h, "polygone"));
    ASSERT_EQ(P.rows, P0.rows);
    // A quarter turn counter-clockwise takes the offset (dx, dy) from the centre to (-dy, dx): a
    // corner 2 m to the right of the centre ends 2 m above it.
    for (std::size_t i = 0; i < P.rows; ++i) {
      EXPECT_NEAR(P(i, 0), C[0] - (P0(i, 1) - C[1]), 1e-9) << i;
      EXPECT_NEAR(P(i, 1), C[1] + (P0(i, 0) - C[0]), 1e-9) << i;
    }
    EXPECT_EQ(hg::getappdata(h, "alpha"), rt::Value(100.0));
  }
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(ObjectCommands, SelectingTheSelectedObjectChangesNothing) {
  const hg::Handle p = panel();
  select(p);
  EXPECT_FALSE(run(entry("preOBJ1", p)));
  EXPECT_FALSE(modified());
}

// The two switches are independent: each changes one view and records its state in its own flag,
// and a second run of the same entry turns the view on again.
TEST_F(ObjectCommands, ShowingSwitchesThePlanAndThe3DPatch) {
  const hg::Handle p = panel();
  const hg::Handle h3 = hg::getappdata(p, "handle3D").scalar();
  run(entry("preOBJ5", p));
  EXPECT_EQ(hg::get_string(p, "Visible"), "off");
  EXPECT_EQ(hg::getappdata(p, "visible2D"), rt::Value(0));
  run(entry("preOBJ6", p));
  EXPECT_EQ(hg::get_string(h3, "Visible"), "off");
  EXPECT_EQ(hg::getappdata(p, "visible3D"), rt::Value(0));
  run(entry("preOBJ6", p));
  EXPECT_EQ(hg::get_string(h3, "Visible"), "on");
  EXPECT_TRUE(modified());
}

// The panel is the scene's one object, so its faces leave an empty list and return in the same
// number. The check that there were faces at first keeps the later zero from passing for nothing.
TEST_F(ObjectCommands, SwitchingActiveOffTakesAnUnselectedObjectOutOfTheScene) {
  const hg::Handle p = panel();
  const std::size_t with = faces();
  ASSERT_GT(with, 0u);
  run(entry("preOBJ4", p));
  EXPECT_EQ(hg::getappdata(p, "active"), rt::Value(0));
  EXPECT_EQ(hg::get_string(p, "LineStyle"), "--");
  EXPECT_EQ(faces(), 0u);
  run(entry("preOBJ4", p));
  EXPECT_EQ(hg::get_string(p, "LineStyle"), "-");
  EXPECT_EQ(faces(), with);
}

// The same entry as for an unselected object, but the selection holds back the dashed line and the
// removal of faces; the flag still changes and the scene counts as modified.
TEST_F(ObjectCommands, SwitchingActiveOffForTheSelectedObjectChangesOnlyItsFlag) {
  const hg::Handle p = panel();
  select(p);
  const std::size_t with = faces();
  const rt::Value style = hg::get(p, "LineStyle");
  run(entry("preOBJ4", p));
  EXPECT_EQ(hg::getappdata(p, "active"), rt::Value(0));
  EXPECT_EQ(hg::get(p, "LineStyle"), style);
  EXPECT_EQ(faces(), with);
  EXPECT_TRUE(modified());
}


TEST_F(ObjectCommands, FocusConvertAndDeleteEntriesOfTheObjectsMenu) {
  // "focus on": the 3D camera turns to the object.
  const hg::Handle p = panel();
  const hg::Handle ax3 = hg::getappdata(fig, "axes3D").scalar();
  // Far from the panel on purpose, so a target within 0..4 by 0..3 can have come from the command
  // alone.
  hg::set(ax3, "CameraTarget", rt::Value::row({-500, -500, 0}));
  run(entry("preOBJ7", p));
  const rt::Value target = hg::get(ax3, "CameraTarget");
  EXPECT_GE(target[0], 0);
  EXPECT_LE(target[0], 4);
  EXPECT_GE(target[1], 0);
  EXPECT_LE(target[1], 3);
  // "convert": after "Yes", the prism becomes its walls and its roof.
  gn::createprism(fig, rt::Value::matrix(4, 2, {10, 14, 14, 10, 0, 0, 4, 4}));
  const hg::Handle prism = newest("Prism");
  const hg::Handle ax2 = hg::getappdata(fig, "axes2D").scalar();
  const auto count = [&](const char* tag) {
    return hg::findall(ax2, {{"Tag", rt::Value(tag)}}).size();
  };
  // Counted beforehand because the panel above is already an "Hpanel"; the four edges of the prism
  // must add exactly four walls.
  const std::size_t walls = count("Vpanel"), roofs = count("Hpanel");
  // Set up before the run, since the command waits for the answer and does not return until a
  // button is clicked.
  app.whenWaiting([this] { app.click(app.byTag("Btn1")); });
  run(entry("preOBJ10", prism));
  EXPECT_EQ(count("Prism"), 0u);
  EXPECT_EQ(count("Vpanel"), walls + 4);
  EXPECT_GT(count("Hpanel"), roofs);
  // "!!! delete !!!": "No" keeps the object, "Yes" deletes it.
  app.whenWaiting([this] { app.click(app.byTag("Btn2")); });
  run(entry("preOBJ20", p));
  EXPECT_TRUE(hg::ishandle(p));
  app.whenWaiting([this] { app.click(app.byTag("Btn1")); });
  run(entry("preOBJ20", p));
  EXPECT_FALSE(hg::ishandle(p));
  EXPECT_TRUE(modified());
}

}  // namespace
