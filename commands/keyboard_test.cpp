/*
 * Drives the key commands of the main window as a user would, by sending typed characters, named
 * keys and clicks on list entries, then reads what they changed in the window's record, the
 * graphics objects and the console text. A test first puts the record, the selection or the axes
 * into a known state, then sends the key and compares. Where a key opens a box that waits, the
 * answer or the handler has to be registered before the key is sent, because the key's call does
 * not come back until the box is closed. Drags are started by a press on the real object and their
 * progress is then written straight into the marker or the record, so that Escape meets a drag
 * half way. The last test runs the same commands through the entries of the keys list.
 */
#include "commands/keyboard.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "app/dispatcher.hpp"
#include "commands/commands_testutil.hpp"
#include "commands/keyhelp.hpp"
#include "objectedit/objectdeletion.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/sys.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/prism.hpp"
#include "scene/scenetriangles.hpp"
#include "sunchart/compass.hpp"
#include "sunchart/sunchart.hpp"
#include "ui/filechoosers.hpp"
#include "view3d/view3d_testutil.hpp"

namespace {

// Adds the sending of keys and the making of minimal plan objects to the shared command fixture,
// from which key, run, item, saved, modified and answerDialog are taken.
struct Keyboard : gn::testing::CommandsTest {
  // Console output of typing one character (a code) in the main window.
  std::string type(int code) {
    ::testing::internal::CaptureStdout();
    // GoogleTest allows one stdout capture at a time, so type and press must not be called while a
    // test holds a capture of its own; such tests send the key through app directly or run the
    // list entry.
    app.key(fig, code);
    return ::testing::internal::GetCapturedStdout();
  }
  std::string press(const std::string& keyname) {
    ::testing::internal::CaptureStdout();
    // A key that types nothing can only be looked up by its name, so the code is 0, the value
    // charactercode gives for no character.
    app.key(fig, hg::KeyEvent{0, keyname, {}});
    return ::testing::internal::GetCapturedStdout();
  }
  hg::Handle plan() const { return key("axes2D").scalar(); }
  hg::Handle tagged(const char* field) const { return key("handles").field(field).scalar(); }
  // The callback is compared as text, and an empty string means that no action is set. The tests
  // of Escape rely on this to tell a drag that has ended from one still running.
  std::string motion() const { return hg::get_callback(fig, "WindowButtonMotionFcn").text(); }
  std::string release() const { return hg::get_callback(fig, "WindowButtonUpFcn").text(); }

  // Reads the lines of the information box into `lines` and closes it, once it waits.
  void readInfoBox(std::vector<std::string>& lines) {
    // This only registers the handler, so it has to be called before the key that opens the box.
    // The lambda keeps a reference to lines, which is filled while that key is being handled and
    // must live until then.
    app.whenWaiting([this, &lines] {
      // The newest window comes first among the root's children, so the front one is the box that
      // has just opened.
      const hg::Handle info = hg::allchild(hg::kRoot).front();
      const hg::Handle text = hg::findall(info, {{"Tag", rt::Value("MessageBox")}}).front();
      lines = rt::Value(hg::get(text, "String")).cellstr_items();
      app.close(info);
    });
  }
  // An object of the plan selected for editing, with its record.
  hg::Handle select(const std::string& mode, const std::vector<std::string>& modes,
                    const rt::Value& polygon) {
    const hg::Handle p = hg::patch(plan(), {{"Tag", "Prism"}});
    hg::setappdata(p, "type", rt::Value("Prism"));
    hg::setappdata(p, "mode", rt::Value(mode));
    hg::setappdata(p, "modes", rt::Value::cellstr(modes));
    hg::setappdata(p, "polygone", polygon);
    // The index tells where the rotation centre lies: -1 is the free point, 0 the centre of
    // gravity, 1 and up a corner of the polygon. Tests that need another start overwrite it after
    // this call.
    hg::setappdata(p, "indiceCentreRotation", rt::Value(0.0));
    hg::setappdata(p, "centreRotation", rt::Value::row({0, 0}));
    // The selection in the window's record is what leads the edit keys to this patch; without it
    // they have no object to work on.
    hg::setappdata(fig, "SelectedObject", rt::Value(p));
    return p;
  }
  // The rotation-point marker of the plan, which the plan view gives the window.
  hg::Handle rotatepoint() {
    rt::Value handles = key("handles");
    // A marker already listed in the handles is returned as it is, so repeated calls do not put a
    // second one in the plan.
    if (!handles.has_field("rotatepoint")) {
      handles.set_field(
          "rotatepoint",
          rt::Value(hg::line(plan(), {{"XData", 0},
                                      {"YData", 0},
                                      {"Marker", "o"},
                                      {"Visible", "off"},
                                      {"Tag", "rotatepoint"},
                                      {"ButtonDownFcn", "gnomara('preparemoveRP')"}})));
      hg::setappdata(fig, "handles", handles);
    }
    return handles.field("rotatepoint").scalar();
  }
};

// The two key tables differ on a miss: a typed character without a command is reported with its
// code, a named key is passed over in silence. The digit '0' has code 48 and must not be mistaken
// for code 0, which means no character.
TEST_F(Keyboard, CharactersWithoutCommandSaySoAndNamedKeysWithoutCommandAreSilent) {
  EXPECT_EQ(type('9'), "No function set for key <9> (ascii code 57).\n");
  EXPECT_EQ(type('x'), "No function set for key <x> (ascii code 120).\n");
  EXPECT_EQ(type('0'), "No function set for key <0> (ascii code 48).\n");
  for (const char* name : {"f6", "f10", "f11", "shift"}) EXPECT_EQ(press(name), "") << name;
  // The keys list of the bottom bar reaches the same table ("KF" and a character code).
  ::testing::internal::CaptureStdout();
  // 57 is the code of '9', so the entry has to print exactly what the typed key printed above.
  run(item("KF57"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "No function set for key <9> (ascii code 57).\n");
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(Keyboard, DollarOnAModelNeverSavedDoesNothing) {
  // The empty DataFile is the condition under which the key does nothing, so it is asserted before
  // the key is tried.
  ASSERT_TRUE(key("DataFile").isempty());
  EXPECT_EQ(type('$'), "");
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("GnomaraLink")}}).empty());
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(Keyboard, SensitivityStepsStayWithinOneToTen) {
  std::string last;
  // Nine steps of one reach the lower end from wherever the value starts in the range, since 10 -
  // 9 = 1. The next press shows that the value stays at 1 and is still printed.
  for (int i = 0; i < 9; ++i) last = type('-');
  EXPECT_EQ(last, " Sensitivity: 1\n");
  EXPECT_EQ(type('-'), " Sensitivity: 1\n");
  EXPECT_EQ(key("Sensitivity").scalar(), 1);
  // From 1, nine steps arrive at 10, so the tenth press below is the one that meets the upper
  // limit.
  for (int i = 0; i < 9; ++i) type('+');
  EXPECT_EQ(type('+'), " Sensitivity: 10\n");
  EXPECT_EQ(key("Sensitivity").scalar(), 10);
  EXPECT_FALSE(modified());
}

TEST_F(Keyboard, QuestionMarkListsTheAvailableKeys) {
  type('?');
  const hg::Handle box = app.byTag("HelpDialog");
  EXPECT_EQ(hg::get_string(box, "Name"), "Available keys");
  const std::vector<std::string> shown =
      rt::Value(hg::get(app.byTag("MessageBox"), "String")).cellstr_items();
  // The count and the indexes below are tied to the help text: a key line added or removed there
  // moves them, and these numbers have to follow.
  EXPECT_EQ(shown.size(), 49u);
  const std::vector<std::string>& lines = gn::keyhelplines();
  // Asserted rather than expected, because the checks below index the lines up to 48.
  ASSERT_EQ(lines.size(), 49u);
  const std::string separator = std::string(57, '-') + " ";
  // Five separators enclose four groups of lines: 1 to 9, 11 to 19, 21 to 25 and 27 to 47.
  for (const std::size_t i : {0u, 10u, 20u, 26u, 48u}) EXPECT_EQ(lines[i], separator) << i;
  EXPECT_EQ(lines[1], "<F1> - Select a saved 3D view");
  EXPECT_EQ(lines[39], "           transparent objects)");
  EXPECT_EQ(lines[47], "<$> - Create a link to insert in a MS PowerPoint document");
  // The help tool of the main window sends the same key: the open list comes to the front,
  // no second one.
  hg::set(hg::kRoot, "CurrentFigure", rt::Value(fig));
  // The action is called here directly and is given no window, so the main window has been made
  // the current one first.
  hg::call("gnomara", {rt::Value("Help")});
  EXPECT_EQ(hg::findall(hg::kRoot, {{"Tag", rt::Value("HelpDialog")}}).size(), 1u);
}

TEST_F(Keyboard, ExpertKeysActOnlyWhenEnabled) {
  // The empty string stands for a variable that is not set at all, "0" for one that is set but
  // switches the keys off. Both must leave the keys without effect and without a message.
  for (const char* off : {"", "0"}) {
    if (*off)
      env.set("GNOMARA_SPECIAL_KEYS", off);
    else
      env.unset("GNOMARA_SPECIAL_KEYS");
    const std::size_t windows = hg::allchild(hg::kRoot).size();
    EXPECT_EQ(type('}'), "") << off;
    EXPECT_EQ(type('{'), "") << off;
    // An unchanged number of windows shows that '}' did not open its box, which would otherwise be
    // left waiting.
    EXPECT_EQ(hg::allchild(hg::kRoot).size(), windows);
    EXPECT_EQ(key("ComputeInProjection").scalar(), 1);
  }
  env.set("GNOMARA_SPECIAL_KEYS", "yes");
  std::vector<std::string> box;
  // The box opened by '}' waits, so its reader is registered before the key is typed.
  readInfoBox(box);
  EXPECT_EQ(type('}'),
            " \n  Mesh size\n  3D model: 0 faces and 0 nodes\n  Masks   : 0 faces and 0 nodes\n");
  EXPECT_EQ(box, (std::vector<std::string>{"Mesh size", "3D model: 0 faces and 0 nodes",
                                           "Masks: 0 faces and 0 nodes"}));
  // The record starts at 1, the projection plane, so the first press goes to 3D space and the
  // second comes back. Testing both leaves the value as it was.
  EXPECT_EQ(type('{'), "Compute maps in 3D space.\n");
  EXPECT_EQ(type('{'), "Compute maps in projection plane.\n");
  EXPECT_EQ(key("ComputeInProjection").scalar(), 1);
}

// Only stereography2 leads back to stereography among these cases; the equivalent projection goes
// to stereography2 just as stereography does. The key is therefore no plain exchange of two names.
TEST_F(Keyboard, BracketSwitchesBetweenTheTwoStereographies) {
  env.set("GNOMARA_SPECIAL_KEYS", "1");
  struct Case {
    const char* from;
    const char* to;
  };
  for (const Case c : {Case{"stereography", "stereography2"}, Case{"stereography2", "stereography"},
                       Case{"equivalent", "stereography2"}}) {
    hg::setappdata(fig, "ProjectionType", rt::Value(c.from));
    type('[');
    EXPECT_EQ(key("ProjectionType").str(), c.to) << c.from;
  }
}

TEST_F(Keyboard, VerticalBarDrawsOrRemovesTheEdgesAsTheSceneMaskShows) {
  env.set("GNOMARA_SPECIAL_KEYS", "1");
  const hg::Handle ax3 = key("axes3D").scalar();
  const hg::Handle wall = hg::patch(ax3, {{"Tag", "Vpanel"}, {"EdgeColor", "none"}});
  const hg::Handle mask = tagged("masks");
  // The scene mask decides for the other objects too: with no edges on it, the first press draws
  // black edges everywhere, and with edges on it, the second removes them. Its state is set here
  // so that the direction of the first press is known.
  hg::set(mask, "EdgeColor", "None");
  type('|');
  for (const hg::Handle h : {mask, wall})
    EXPECT_EQ(hg::get(h, "EdgeColor"), rt::Value::row({0, 0, 0}));
  type('|');
  EXPECT_EQ(hg::get(mask, "EdgeColor"), rt::Value("flat")) << "the mask's own edges";
  EXPECT_EQ(hg::get(wall, "EdgeColor"), rt::Value("none"));
}

TEST_F(Keyboard, SlashAsksForTheKeyToRun) {
  const std::string before = key("ProjectionType").str();
  // The answer is queued before '/' is typed, because the key asks for it while it is being
  // handled. The answer "p" then runs as if it had been typed, changing the projection and marking
  // the model modified.
  answerDialog("p");
  ::testing::internal::CaptureStdout();
  app.key(fig, '/');
  ::testing::internal::GetCapturedStdout();
  EXPECT_NE(key("ProjectionType").str(), before);
  EXPECT_TRUE(modified());
  // Clears the mark left by "p", so that the last check speaks only of the empty answer.
  saved();
  answerDialog("");
  EXPECT_EQ(type('/'), "");  // nothing answered: nothing runs
  EXPECT_FALSE(modified());
}

TEST_F(Keyboard, SwitchesOfTheRecord) {
  gn::compassm(fig, "create");
  // The sixth value of Compass tells whether it is shown. It is read rather than presumed, so the
  // two presses of 'c' are checked from either start.
  const double shown = key("Compass")[5];
  type('c');
  EXPECT_EQ(key("Compass")[5], shown == 0 ? 1 : 0);
  type('c');
  EXPECT_EQ(key("Compass")[5], shown == 0 ? 0 : 1);
  type('C');
  EXPECT_EQ(key("Compass")[5], 1);  // a new style is shown
  EXPECT_EQ(key("CompassStyle").scalar(), 2);
  // Both switches hold 0 or 1, so 1 minus the old value is the expected one whatever the start.
  const double shadow = key("Shadow3D").scalar(), solid = key("SolidShadows").scalar();
  type('s');
  type('w');
  EXPECT_EQ(key("Shadow3D").scalar(), 1 - shadow);
  EXPECT_EQ(key("SolidShadows").scalar(), 1 - solid);
  EXPECT_FALSE(modified());  // only "p" and "u" mark the model modified
  hg::setappdata(fig, "ProjectionType", rt::Value("equivalent"));
  // The type of map has two values: the first press gives 2 and the second wraps back to 1.
  type('k');
  EXPECT_EQ(key("IsochronalMapType").scalar(), 2);
  type('k');
  EXPECT_EQ(key("IsochronalMapType").scalar(), 1);
  // The direction of 'r' depends on the renderer in use, so it is fixed before the first press.
  // The console names the renderer for the reader, while the record keeps the lower-case property
  // value.
  hg::set(fig, "Renderer", "opengl");
  EXPECT_EQ(type('r'), "Renderer: Z-Buffer\n");
  EXPECT_EQ(key("Renderer").str(), "zbuffer");
  EXPECT_EQ(type('r'), "Renderer: OpenGL\n");
  EXPECT_EQ(key("Renderer").str(), "opengl");
  type('u');
  const hg::Handle ax3 = key("axes3D").scalar();
  // Seen from the top, the y axis of the plan points up on the screen. The manual position mode
  // keeps the camera there instead of letting the axes choose it again.
  EXPECT_EQ(hg::get(ax3, "CameraUpVector"), rt::Value::row({0, 1, 0}));
  EXPECT_EQ(hg::get_string(ax3, "CameraPositionMode"), "manual");
  EXPECT_TRUE(modified());
}

TEST_F(Keyboard, SpaceUpdatesEverythingBehindItsWaitMessage) {
  hg::setappdata(fig, "NoUpdates", rt::Value(1.0));
  type(' ');
  // The wait message is a window of its own, so it must be gone once the key has been handled.
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}).empty());
  EXPECT_TRUE(app.errors().empty());
}

// SPACE forces all three from the scene as it stands: an object made while the updates are
// off casts its shadow and is cut at the view point's height.
TEST_F(Keyboard, SpaceWithUpdatesOffComputesFromTheObjectsMadeMeanwhile) {
  // The third component is positive, so the sun stands above the horizon and an object can cast a
  // shadow.
  hg::setappdata(fig, "directionS", rt::Value::row({0.5, 0.5, 0.7}));
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1}));
  // The updates go off before the prism is made, so that the mesh and the shadows found below come
  // from the space key and not from the making of the prism.
  gn::setnoupdates(fig, rt::Value(1.0));
  gn::createprism(fig, rt::Matrix({{5, 5}, {9, 5}, {9, 9}, {5, 9}}).to_value());
  type(' ');
  EXPECT_TRUE(app.errors().empty());
  EXPECT_FALSE(key("Faces0").isempty()) << "the cut mesh";
  EXPECT_FALSE(hg::get(tagged("shadows3D"), "Faces").isempty()) << "the shadows";
}

// The plan's shadows are cast from the cut at the view point: SPACE with the updates off gives
// them as turning the updates back on does, for a prism made and for one deleted meanwhile.
TEST_F(Keyboard, SpaceGivesThePlanTheShadowsThatUpdatesBackOnGive) {
  hg::setappdata(fig, "directionS", rt::Value::row({0.5, 0.5, 0.7}));
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1}));
  hg::setappdata(fig, "Shadow2D", rt::Value(1.0));
  const auto prism = [&](double x) {
    gn::createprism(fig, rt::Matrix({{x, 5}, {x + 4, 5}, {x + 4, 9}, {x, 9}}).to_value());
    // The newest object comes first, so this is the prism just made even when the plan already
    // holds another.
    return hg::findobj(plan(), {{"Tag", rt::Value("Prism")}}).at(0);
  };
  const hg::Handle first = prism(-9);
  const hg::Handle shadow = tagged("shadows2D");
  const auto drawn = [&] {
    // Faces and vertices are compared together, since a shadow can move without any change in the
    // numbering of its faces.
    return std::vector<rt::Value>{hg::get(shadow, "Faces"), hg::get(shadow, "Vertices")};
  };
  const hg::Handle updates = item("updates");
  // The order matters. The prism over x from 5 to 9 is made first, so that after the deletion of
  // the one from -9 to -5 the plan still has an object that casts a shadow.
  const std::vector<std::pair<const char*, std::function<void()>>> edits{
      {"a prism made", [&] { prism(5); }}, {"a prism deleted", [&] { gn::deleteobject(first, fig); }}};
  for (const auto& [what, edit] : edits) {
    SCOPED_TRACE(what);
    const std::vector<rt::Value> before = drawn();
    ASSERT_FALSE(before[0].isempty());
    // The menu entry is a switch, so it is run once to stop the updates and once more below to
    // resume them. The asserts on NoUpdates make sure that each run went the expected way.
    run(updates);
    ASSERT_EQ(key("NoUpdates"), rt::Value(1.0));
    edit();
    type(' ');
    // Taken while the updates are still off; turning them on draws the shadows again and would
    // hide a wrong result of the space key.
    const std::vector<rt::Value> bySpace = drawn();
    run(updates);
    ASSERT_EQ(key("NoUpdates"), rt::Value(0.0));
    // Without this check the comparison below would also hold if neither way had redrawn the
    // shadows.
    EXPECT_NE(drawn(), before) << "the edit changes the plan's shadows";
    EXPECT_EQ(bySpace, drawn());
  }
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(Keyboard, IShowsTheVersionAndTheSizeOfTheModel) {
  std::vector<std::string> lines;
  readInfoBox(lines);
  type('i');
  // Asserted, because the lines are indexed and cut from the fourth on below. The third line is
  // left unchecked.
  ASSERT_EQ(lines.size(), 6u);
  // rfind with start position 0 can only match at the very beginning, so this tests the prefix and
  // leaves the version itself open.
  EXPECT_EQ(lines[0].rfind(" GNOMARA version ", 0), 0u);
  EXPECT_EQ(lines[1].rfind(" Build on ", 0), 0u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
            (std::vector<std::string>{"Triangles: 0", "Nodes: 0", "Projection: stereography"}));
}

TEST_F(Keyboard, TPutsTheViewPointInTheMiddleOfThePlan) {
  // The middle of these limits is x = (0.2 + 10.6) / 2 = 5.4 and y = (-3 + 4.4) / 2 = 0.7. Neither
  // lies on a grid of 1, so the snap to (5, 1) shows; the height 1.7 has to stay.
  hg::set(plan(), {{"XLim", rt::Value::row({0.2, 10.6})}, {"YLim", rt::Value::row({-3, 4.4})}});
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1.7}));
  hg::setappdata(fig, "GridSize", rt::Value(1.0));
  hg::setappdata(fig, "ViewPointSnap", rt::Value(1.0));
  type('t');
  EXPECT_EQ(key("ViewPointPosition"), rt::Value::row({5, 1, 1.7}));
  EXPECT_EQ(hg::get_string(tagged("Xposition"), "String"), "    5.00 [m]");
  EXPECT_EQ(hg::get(tagged("viewpoint"), "YData").scalar(), 1);
  // A grid size of 0 gives nothing to snap to, so the exact middle is kept although the snap is
  // still on.
  hg::setappdata(fig, "GridSize", rt::Value(0.0));
  type('t');
  // The middle is written as the sum it is computed from, because the values are compared exactly
  // and a rounded literal could differ in the last bit.
  EXPECT_EQ(key("ViewPointPosition"), rt::Value::row({(0.2 + 10.6) / 2, (-3 + 4.4) / 2, 1.7}));
  EXPECT_FALSE(modified());
}

TEST_F(Keyboard, TabCyclesTheEditModes) {
  // The object starts in the last of its modes, so the first TAB (code 9) has to wrap round to
  // "move" and the second goes on to "resize".
  const hg::Handle p = select("rotate", {"move", "resize", "rotate"}, rt::Value::row({0, 0}));
  type(9);
  EXPECT_EQ(hg::getappdata(p, "mode").str(), "move");
  type(9);
  EXPECT_EQ(hg::getappdata(p, "mode").str(), "resize");
}

TEST_F(Keyboard, ControlWalksTheRotationCentreRound) {
  const hg::Handle marker = rotatepoint();
  // Matrices are filled column by column: the x values come first, then the y values. The corners
  // are (0,0), (4,0), (4,2) and (0,2), with the centre of gravity at (2,1).
  const rt::Value square = rt::Value::matrix(4, 2, {0, 4, 4, 0, 0, 0, 2, 2});
  const hg::Handle p = select("rotate", {"move", "rotate"}, square);
  // Starting at the last corner makes the first press leave the corners: 4 goes to -1, then 0,
  // then 1. The marker shows the kind of centre by its colour, red for the free point, green for
  // the centre of gravity and blue for a corner.
  hg::setappdata(p, "indiceCentreRotation", rt::Value(4.0));
  hg::setappdata(fig, "absoluteCentreRotation", rt::Value::row({7, 8}));
  struct Step {
    double index;
    rt::Value colour;
    double x, y;
  };
  for (const Step& s :
       {Step{-1, rt::Value::row({1, 0, 0}), 7, 8}, Step{0, rt::Value::row({0, 1, 0}), 2, 1},
        Step{1, rt::Value::row({0, 0, 1}), 0, 0}}) {
    press("control");
    EXPECT_EQ(hg::getappdata(p, "indiceCentreRotation").scalar(), s.index);
    EXPECT_EQ(hg::getappdata(p, "centreRotation"), rt::Value::row({s.x, s.y})) << s.index;
    EXPECT_EQ(hg::get(marker, "MarkerFaceColor"), s.colour) << s.index;
    EXPECT_EQ(hg::get_string(marker, "Visible"), "on");
  }
  // Outside the rotate mode the rotation-centre keys do nothing.
  hg::setappdata(p, "mode", rt::Value("move"));
  type('G');
  EXPECT_EQ(hg::getappdata(p, "indiceCentreRotation").scalar(), 1);
}

TEST_F(Keyboard, VRemovesOneMarkerWithItsOwnLabel) {
  const auto marker = [&](double x) {
    return hg::line(plan(), {{"XData", x}, {"YData", 1}, {"Tag", "ValueAtPoint"}});
  };
  // Nothing but the common x and y ties a label to its marker here, so the key has to find the
  // label by its place.
  const auto label = [&](double x) {
    return hg::text(plan(),
                    {{"Position", rt::Value::row({x, 1, 800})}, {"Tag", "ValueAtPointText"}});
  };
  // The newest marker's label is not the newest label.
  const hg::Handle m1 = marker(1), m2 = marker(2);
  // The labels are made in the opposite order to the markers. A removal of the newest of both
  // kinds would take m2 together with l1 and fail below.
  const hg::Handle l2 = label(2), l1 = label(1);
  type('V');
  EXPECT_FALSE(hg::ishandle(m2));
  EXPECT_FALSE(hg::ishandle(l2));
  EXPECT_TRUE(hg::ishandle(m1) && hg::ishandle(l1));
  type('V');
  EXPECT_FALSE(hg::ishandle(m1) || hg::ishandle(l1));
  EXPECT_EQ(type('V'), "");  // no marker left: nothing happens
}

TEST_F(Keyboard, F1AppliesTheViewsWithACameraInTurn) {
  // One row per view: the name in column 0, the camera in column 1 and the plan limits in column
  // 5. Cells are numbered column by column, so row r of column c is r + 3 * c.
  rt::Value views = rt::Value::cell(3, 7);
  for (std::size_t r = 0; r < 3; ++r) views.set_cell(r, rt::Value("view" + std::to_string(r + 1)));
  // The first view gets no camera and has to be skipped by F1.
  views.set_cell(1 + 3, rt::Value::row({1, 2, 3}));
  views.set_cell(2 + 3, rt::Value::row({4, 5, 6}));
  hg::setappdata(fig, "SavedViews", views);
  std::vector<double> positions;
  for (int i = 0; i < 3; ++i) {
    press("f1");
    positions.push_back(key("IndiceView").scalar());
  }
  // Rows count from 0. F1 takes row 1, then row 2, then wraps past row 0, which has no camera, to
  // row 1 again.
  EXPECT_EQ(positions, (std::vector<double>{1, 2, 1}));
  press("f3");  // no view has plan limits
  EXPECT_EQ(key("IndiceView").scalar(), 1);
}

// --- ESC -------------------------------------------------------------------------------------

TEST_F(Keyboard, EscapeWithoutDragLeavesTheEditMode) {
  // No motion action means that no drag is running. The window's renderer differs from the one in
  // the record, so its return to "opengl" shows that the chosen one is put back.
  hg::set(fig, {{"WindowButtonMotionFcn", ""}, {"Pointer", "watch"}, {"Renderer", "zbuffer"}});
  hg::setappdata(fig, "Renderer", rt::Value("opengl"));
  type(27);
  EXPECT_EQ(motion(), "gnomara('PointerPosition')");
  EXPECT_EQ(release(), "");
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
  EXPECT_EQ(hg::get_string(fig, "Renderer"), "opengl");
}

TEST_F(Keyboard, EscapeEndsADragThroughItsOwnReleaseAction) {
  // A plan view drag ends through EndZoomMove, which keeps the drag's renderer, not through
  // the end of the edit mode, which would put back the chosen one.
  hg::setappdata(fig, "Renderer", rt::Value("opengl"));
  // The two actions are set by hand as a plan drag would leave them, so only the release action
  // named here can tell Escape how to end it.
  hg::set(fig, {{"WindowButtonMotionFcn", "gnomara('Move2D')"},
                {"WindowButtonUpFcn", "gnomara('EndZoomMove')"},
                {"Renderer", "zbuffer"}});
  type(27);
  EXPECT_EQ(hg::get_string(fig, "Renderer"), "zbuffer");
  EXPECT_EQ(motion(), "gnomara('PointerPosition')");
  EXPECT_EQ(release(), "");

  // The panel-window editor's drag is not the view point's, though its name begins alike.
  hg::set(fig, {{"WindowButtonMotionFcn", "gnomara('moveVPW')"},
                {"WindowButtonUpFcn", "gnomara('endmoveVPW')"}});
  type(27);
  EXPECT_EQ(motion(), "");  // endmoveVPW clears; endmoveVP would restore the read-out

  // A lift of the view point is finished and marks the model modified.
  hg::press_on(tagged("viewpoint"), {0, 0, hg::Button::Left, {.shift = true}});
  // Asserted before Escape, since leaving the edit mode without a drag would give the same motion
  // and release actions as the end of the lift.
  ASSERT_EQ(motion(), "gnomara('liftVP')");
  type(27);
  EXPECT_EQ(motion(), "gnomara('PointerPosition')");
  EXPECT_EQ(release(), "");
  EXPECT_TRUE(modified());
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(Keyboard, EscapeDuringARotationPointDragStoresTheFreeCentre) {
  const hg::Handle marker = rotatepoint();
  const hg::Handle p = select("rotate", {"rotate"}, rt::Value::row({0, 0}));
  // The centre is the free point, so the place where the drag ends belongs to it and is stored
  // both in the window's record and with the object.
  hg::setappdata(p, "indiceCentreRotation", rt::Value(-1.0));
  hg::press_on(marker, {0, 0});
  ASSERT_EQ(motion(), "gnomara('moveRP')");
  // The marker is moved directly, without pointer events; Escape has to take the place from the
  // marker itself.
  hg::set(marker, {{"XData", 3.5}, {"YData", -2}});  // where the drag has brought it
  type(27);
  EXPECT_EQ(key("absoluteCentreRotation"), rt::Value::row({3.5, -2}));
  EXPECT_EQ(hg::getappdata(p, "centreRotation"), rt::Value::row({3.5, -2}));
  EXPECT_TRUE(modified());
}

TEST_F(Keyboard, EscapeDuringANeedleDragTurnsTheSunDirectionWithTheNorth) {
  gn::compassm(fig, "create");
  hg::set(app.byTag("sun"), {{"XData", 0.3}, {"YData", -0.4}});  // a sun low in the south-east
  // Derives the sun direction in the record from the place of the sun mark on the chart, so it
  // must come after the mark is moved.
  gn::updateanglessolaires(fig);
  const hg::Handle needle = app.byTag("compass2");
  hg::press_on(needle, {0, 0});
  ASSERT_EQ(motion(), "gnomara('moveCO')");
  const rt::Value before = key("directionS");
  // A sun straight overhead has no horizontal part to turn and would pass the checks below without
  // proving anything.
  ASSERT_GT(std::hypot(before[0], before[1]), 0.1);
  // Only the angle is changed, not the sun direction, so the turn checked below has to come from
  // the end of the drag.
  hg::setappdata(fig, "NorthAngle", rt::Value(90.0));  // where the drag has turned the north
  type(27);
  const rt::Value after = key("directionS");
  // North 90: a chart direction (x, y) lies along (y, -x) in the plan.
  EXPECT_NEAR(after[0], before[1], 1e-12);
  EXPECT_NEAR(after[1], -before[0], 1e-12);
  EXPECT_NEAR(after[2], before[2], 1e-12);
  EXPECT_EQ(hg::get_string(tagged("indicateurM"), "String"), "--");
  EXPECT_EQ(motion(), "gnomara('PointerPosition')");
  EXPECT_TRUE(modified());
}


// --- the keys of the camera, the plan objects and the dialogs ---------------------------------

// A horizontal panel 10 m square, drawn in the plan and the 3D view (the view point high
// above it, so that no sky mask needs computing).
hg::Handle addpanel(hg::Handle fig, double x0) {
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));
  // The corners are given column by column, the four x values and then the four y values.
  gn::createhorizontalpanel(fig,
                            rt::Value::matrix(4, 2, {x0, x0 + 10, x0 + 10, x0, 0, 0, 10, 10}));
  return hg::findall(hg::getappdata(fig, "axes2D").scalar(), {{"Tag", rt::Value("Hpanel")}})
      .front();
}

TEST_F(Keyboard, ArrowsOrbitTheCameraBySensitivityDegrees) {
  addpanel(fig, 0);
  const hg::Handle ax3 = key("axes3D").scalar();
  hg::setappdata(fig, "Sensitivity", rt::Value(5.0));
  // The first angle is the one changed by codes 28 and 29, the second the one changed by 30 and
  // 31; in both pairs the second key undoes the first.
  const std::array<double, 2> start = gn::testing::cameraangles(ax3);
  type(28);
  std::array<double, 2> now = gn::testing::cameraangles(ax3);
  // The remainder folds the difference into -180 to 180, so a step across the full turn, such as
  // from 2 to 357 degrees, still counts as 5. The absolute value leaves the sense of the turn
  // open.
  EXPECT_NEAR(std::fabs(std::remainder(now[0] - start[0], 360.0)), 5, 1e-6);
  EXPECT_NEAR(now[1], start[1], 1e-6);
  type(29);  // and back
  now = gn::testing::cameraangles(ax3);
  EXPECT_NEAR(std::remainder(now[0] - start[0], 360.0), 0, 1e-6);
  type(30);
  EXPECT_NEAR(std::fabs(gn::testing::cameraangles(ax3)[1] - start[1]), 5, 1e-6);
  type(31);
  EXPECT_NEAR(gn::testing::cameraangles(ax3)[1], start[1], 1e-6);
  EXPECT_FALSE(modified());
}

TEST_F(Keyboard, FourAndFiveFrameTheModelInTheThreeDView) {
  addpanel(fig, 100);
  const hg::Handle ax3 = key("axes3D").scalar();
  for (const int code : {'5', '4'}) {
    SCOPED_TRACE(code);
    // The camera is turned away again for each key, so the second one cannot pass on the result of
    // the first. The panel covers x from 100 to 110, and the bounds 90 and 120 below leave room
    // for the framing.
    hg::set(ax3, {{"CameraTarget", rt::Value::row({-50, -50, 0})},
                  {"CameraPositionMode", "auto"}});
    type(code);
    const rt::Value target = hg::get(ax3, "CameraTarget");
    EXPECT_GT(target[0], 90);  // turned to the panel, far from where it looked
    EXPECT_LT(target[0], 120);
    for (const char* mode : {"CameraPositionMode", "CameraTargetMode", "CameraViewAngleMode"})
      EXPECT_EQ(hg::get_string(ax3, mode), "manual") << mode;
  }
}

TEST_F(Keyboard, BAndFRestackTheCurrentPlanObject) {
  const hg::Handle first = addpanel(fig, 0);
  // The second panel is made after the first and lies above it, so the first has a way to go when
  // 'f' brings it to the front.
  addpanel(fig, 20);
  const hg::Handle ax2 = plan();
  const auto rank = [&](hg::Handle h) {
    // The children are listed from the top down: position 0 is drawn above the others and the last
    // position below them.
    const std::vector<hg::Handle> c = hg::allchild(ax2);
    return std::find(c.begin(), c.end(), h) - c.begin();
  };
  hg::set(fig, "CurrentObject", rt::Value(first));
  type('f');
  EXPECT_EQ(rank(first), 0);  // drawn above every other child
  type('b');
  EXPECT_EQ(rank(first), static_cast<long>(hg::allchild(ax2).size()) - 1);
  // The current object must be an object of the plan: the plan axes themselves stay put.
  const std::vector<hg::Handle> before = hg::allchild(ax2);
  hg::set(fig, "CurrentObject", rt::Value(ax2));
  type('f');
  EXPECT_EQ(hg::allchild(ax2), before);
}

TEST_F(Keyboard, GPutsTheRotationCentreAtTheCentreOfGravity) {
  const hg::Handle marker = rotatepoint();
  // The corners are (0,0), (6,0) and (0,3), so the centre of gravity is (6/3, 3/3) = (2, 1).
  const hg::Handle p =
      select("rotate", {"move", "rotate"}, rt::Value::matrix(3, 2, {0, 6, 0, 0, 0, 3}));
  hg::setappdata(p, "indiceCentreRotation", rt::Value(-1.0));
  type('g');
  EXPECT_EQ(hg::getappdata(p, "indiceCentreRotation").scalar(), 0);
  EXPECT_EQ(hg::getappdata(p, "centreRotation"), rt::Value::row({2, 1}));
  EXPECT_EQ(hg::get(marker, "MarkerFaceColor"), rt::Value::row({0, 1, 0}));
  EXPECT_EQ(hg::get_string(marker, "Visible"), "on");
  // Outside the rotate mode the key does nothing.
  hg::setappdata(p, "mode", rt::Value("move"));
  // Put back to -1, because the press above left 0 and a key that wrongly acted would store 0
  // again unseen.
  hg::setappdata(p, "indiceCentreRotation", rt::Value(-1.0));
  type('g');
  EXPECT_EQ(hg::getappdata(p, "indiceCentreRotation").scalar(), -1);
}

TEST_F(Keyboard, MSwitchesTheDailyMeanOfTheMaps) {
  hg::setappdata(fig, "ProjectionType", rt::Value("equivalent"));
  const double before = key("IsochronalMapMean").scalar();
  type('m');
  // The mean is a switch between 0 and 1, so one press gives 1 minus the old value and the second
  // restores it.
  EXPECT_EQ(key("IsochronalMapMean").scalar(), 1 - before);
  type('m');
  EXPECT_EQ(key("IsochronalMapMean").scalar(), before);
  EXPECT_FALSE(modified());
}

TEST_F(Keyboard, KeysThatAskThroughADialog) {
  // "a": the ground altitude, rounded.
  answerDialog("123.4");
  type('a');
  EXPECT_EQ(key("Altitude").scalar(), 123);
  // F7 outside the sun maps: the grid size of the maps, clamped.
  hg::setappdata(fig, "ProjectionType", rt::Value("equivalent"));
  // 1000 is above the largest grid size accepted, so 500 is stored instead.
  answerDialog("1000");
  press("f7");
  EXPECT_EQ(key("FortranGridSize").scalar(), 500);
  EXPECT_TRUE(modified());
  // F5: the colour-map chooser, left with Escape.
  bool chooser = false;
  // The chooser waits for the user, so the handler records that it was there and sends it Escape;
  // without that the F5 key would not return.
  app.whenWaiting([&] {
    const hg::Handle d = app.byTag("SelectColorMap");
    chooser = hg::ishandle(d);
    app.key(d, 27);
  });
  press("f5");
  EXPECT_TRUE(chooser);
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("SelectColorMap")}}).empty());
}

TEST_F(Keyboard, F2AndF4SaveTheViewsUnderNewNames) {
  ASSERT_TRUE(key("SavedViews").isempty());
  EXPECT_NE(press("f2").find(" saved in database under: "), std::string::npos);
  EXPECT_NE(press("f4").find(" saved in database under: "), std::string::npos);
  const rt::Value views = key("SavedViews");
  ASSERT_EQ(views.rows(), 2u);
  // The first holds a camera and no plan limits, the second plan limits and no camera.
  EXPECT_FALSE(views.cell_at(0 + 2 * 1).isempty());
  EXPECT_TRUE(views.cell_at(0 + 2 * 5).isempty());
  EXPECT_TRUE(views.cell_at(1 + 2 * 1).isempty());
  EXPECT_FALSE(views.cell_at(1 + 2 * 5).isempty());
}

TEST_F(Keyboard, F12SavesTheModelInItsFile) {
  const std::filesystem::path file = rt::sys::temp_name("keysave").replace_extension(".mat");
  // With a file name in the record the save has no need to ask. The test of the keys list covers
  // the model never saved, where the same command opens the file chooser.
  hg::setappdata(fig, "DataFile", rt::Value(file.string()));
  hg::setappdata(fig, "SaveStatus", rt::Value(0.0));
  press("f12");
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(modified());
  std::error_code ec;
  // The form with an error code does not throw, so a file that could not be written leaves its
  // failure to the check above.
  std::filesystem::remove(file, ec);
}

TEST_F(Keyboard, VAndF8ComputeTheValueAtTheViewPoint) {
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({2, 3, 1.5}));
  type('v');
  std::vector<hg::Handle> markers = hg::findall(plan(), {{"Tag", rt::Value("ValueAtPoint")}});
  // Asserted, because the marker is read by index right after. It has to stand at the x and y of
  // the view point.
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(hg::get(markers[0], "XData").scalar(), 2);
  EXPECT_EQ(hg::get(markers[0], "YData").scalar(), 3);
  EXPECT_TRUE(modified());
  // F8 computes the markers again where they are: still one.
  saved();
  press("f8");
  markers = hg::findall(plan(), {{"Tag", rt::Value("ValueAtPoint")}});
  EXPECT_EQ(markers.size(), 1u);
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(Keyboard, ThreeOpensAThreeDWindowOfTheMainWindow) {
  const auto windows = [] { return hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara3D")}}); };
  const std::size_t before = windows().size();
  type('3');
  // Compared with the number before the key, and asserted because the newest window is then taken
  // from the front of the list.
  ASSERT_EQ(windows().size(), before + 1);
  // The new window keeps a handle to the main window, which is how it finds the model it shows.
  EXPECT_EQ(hg::getappdata(windows().front(), "handleGnomara").scalar(), fig);
}


TEST_F(Keyboard, EntriesOfTheKeysListRunTheirKeys) {
  // The tags of the entries carry the key: "KF" with the character code, "KE" with the name of a
  // key that types nothing.
  const hg::Handle menu = hg::get(control("fonctions"), "UIContextMenu").scalar();
  const auto entry = [&](const char* tag) {
    for (hg::Handle h : hg::allchild(menu))
      if (hg::get_string(h, "Tag") == tag) return h;
    // A missing entry is reported by its tag; the invalid handle is returned only because the
    // lambda has to give one.
    ADD_FAILURE() << "no entry " << tag;
    return hg::Handle(-1);
  };
  // The compass, the projection and the renderer are set so that the entries below find something
  // to change.
  gn::compassm(fig, "create");
  hg::setappdata(fig, "ProjectionType", rt::Value("equivalent"));
  hg::set(fig, "Renderer", "opengl");
  struct Case {
    const char* tag;
    const char* key;  // the record key the entry changes
  };
  // The codes are those of c, C, k, m, r, s, w and p. The entry for p follows k and m, which
  // therefore still run under the projection set above. F2 and F4 both change SavedViews, each by
  // adding a view.
  for (const Case& c : {Case{"KF99", "Compass"}, Case{"KF67", "CompassStyle"},
                        Case{"KF107", "IsochronalMapType"}, Case{"KF109", "IsochronalMapMean"},
                        Case{"KF114", "Renderer"}, Case{"KF115", "Shadow3D"},
                        Case{"KF119", "SolidShadows"}, Case{"KF112", "ProjectionType"},
                        Case{"KEf2", "SavedViews"}, Case{"KEf4", "SavedViews"}}) {
    SCOPED_TRACE(c.tag);
    const rt::Value before = key(c.key);
    ::testing::internal::CaptureStdout();
    app.click(entry(c.tag));
    ::testing::internal::GetCapturedStdout();
    // Only the change is tested here; the values the keys give are checked by the tests above.
    EXPECT_NE(key(c.key), before);
  }
  // "t": the view point to the middle of the plan.
  hg::set(plan(), {{"XLim", rt::Value::row({10, 20})}, {"YLim", rt::Value::row({30, 40})}});
  // Without a grid the view point lands on the exact middle, (10 + 20) / 2 = 15 and (30 + 40) / 2
  // = 35.
  hg::setappdata(fig, "GridSize", rt::Value(0.0));
  app.click(entry("KF116"));
  EXPECT_EQ(key("ViewPointPosition")[0], 15);
  EXPECT_EQ(key("ViewPointPosition")[1], 35);
  // The entries that open a window.
  struct Opens {
    const char* tag;
    const char* window;
  };
  // These are the codes of the digits 1, 2, 3 and 7. The windows are counted before and after,
  // since others with the same tag may be open already.
  for (const Opens& o : {Opens{"KF49", "Gnomara1D"}, Opens{"KF50", "Gnomara2D"},
                         Opens{"KF51", "Gnomara3D"}, Opens{"KF55", "IsochronalProjection"}}) {
    SCOPED_TRACE(o.tag);
    const std::size_t before = hg::findall(hg::kRoot, {{"Tag", rt::Value(o.window)}}).size();
    app.click(entry(o.tag));
    EXPECT_EQ(hg::findall(hg::kRoot, {{"Tag", rt::Value(o.window)}}).size(), before + 1);
  }
  // The entries that ask: the altitude, the colour map, the grid size of the maps, the mesh
  // update window, the file of a model never saved.
  answerDialog("7");
  app.click(entry("KF97"));
  EXPECT_EQ(key("Altitude").scalar(), 7);
  for (const auto& [tag, window] : {std::pair{"KEf5", "SelectColorMap"},
                                    std::pair{"KEf9", "UpdateMeshes"}}) {
    // Stays false when the entry opens no dialog, as the handler then never runs.
    bool shown = false;
    // The name is copied by an init-capture, which also works where a lambda cannot capture a
    // structured binding directly.
    app.whenWaiting([&, window = window] {
      const hg::Handle d = app.byTag(window);
      shown = hg::ishandle(d);
      app.close(d);
    });
    app.click(entry(tag));
    EXPECT_TRUE(shown) << tag;
  }
  answerDialog("100");
  app.click(entry("KEf7"));
  EXPECT_EQ(key("FortranGridSize").scalar(), 100);
  std::string asked;
  // An empty choice is what a cancelled chooser returns. The same function serves all three hooks,
  // so whichever chooser opens leaves its title in asked.
  const auto cancel = [&](const rt::Value&, const std::string& title, const std::string&) {
    asked = title;
    return gn::FileChoice{};
  };
  gn::set_file_dialog_hooks({cancel, cancel, cancel});
  app.click(entry("KEf12"));
  // The hooks hold references to local variables, so they are removed as soon as the entry has
  // run.
  gn::set_file_dialog_hooks({});
  EXPECT_FALSE(asked.empty());
  // The value at the view point, the whole model in 3D and in the plan, the view from the top.
  hg::setappdata(fig, "ProjectionType", rt::Value("stereography"));
  app.click(entry("KF118"));
  EXPECT_EQ(hg::findall(plan(), {{"Tag", rt::Value("ValueAtPoint")}}).size(), 1u);
  const hg::Handle ax3 = key("axes3D").scalar();
  for (const char* tag : {"KF52", "KF53", "KF117"}) {
    // Set back to automatic before each of the entries 4, 5 and u, so that the manual mode found
    // afterwards is the work of that entry alone.
    hg::set(ax3, "CameraPositionMode", "auto");
    app.click(entry(tag));
    EXPECT_EQ(hg::get_string(ax3, "CameraPositionMode"), "manual") << tag;
  }
  gn::createhorizontalpanel(fig, rt::Value::matrix(4, 2, {0, 4, 4, 0, 0, 0, 3, 3}));
  // The plan is moved far from the panel, which covers x from 0 to 4. A lower limit of 0 or less
  // then shows that the key 6 framed the whole model.
  hg::set(plan(), {{"XLim", rt::Value::row({100, 200})}, {"YLim", rt::Value::row({100, 200})}});
  app.click(entry("KF54"));
  EXPECT_LE(hg::get(plan(), "XLim")[0], 0);
  // The perspective of the scene, now that it holds an object.
  app.click(entry("KF56"));
  EXPECT_EQ(hg::findall(hg::kRoot, {{"Tag", rt::Value("Perspective")}}).size(), 1u);
  // Without a selection, a saved view or a value marker these do nothing; "V" removes the
  // marker made above.
  for (const char* tag : {"KEf1", "KEf3", "KF9", "KEcontrol", "KF103", "KF71", "KF27", "KF86",
                          "KEf8"}) {
    // The entry for V (code 86) stands before the one for F8, so the value marker is already gone
    // when F8 looks for markers to compute again.
    SCOPED_TRACE(tag);
    app.click(entry(tag));
  }
  EXPECT_TRUE(hg::findall(plan(), {{"Tag", rt::Value("ValueAtPoint")}}).empty());
  // The errors of the callbacks are gathered while the test runs, so this one check covers the
  // entries clicked above; the first error is printed to show where to begin.
  EXPECT_TRUE(app.errors().empty()) << (app.errors().empty() ? "" : app.errors().front());
}

}  // namespace
