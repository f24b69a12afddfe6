// The rubber band of the plan: which objects a rectangle takes, and the window given back.
#include "objectedit/rubberband.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/objectsmenu.hpp"
#include "commands/commands_testutil.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/objectkinds.hpp"

namespace {

// A plan patch whose record holds only what the rectangle test reads.
hg::Handle object(hg::Handle ax, const std::string& kind, const rt::Value& polygone,
                  const rt::Value& X = {}, const rt::Value& Y = {}) {
  const hg::Handle h = hg::patch(ax);
  hg::setappdata(h, "type", rt::Value(kind));
  hg::setappdata(h, "polygone", polygone);
  hg::setappdata(h, "X", X);
  hg::setappdata(h, "Y", Y);
  return h;
}

TEST(ObjectsInRectangle, WindowAndCrossingRules) {
  // This test has no window fixture, so it resets the graphics state itself.
  hg::reset();
  const hg::Handle ax = hg::axes(hg::figure());
  const hg::Handle square = object(ax, "Hpanel", rt::Value::matrix(4, 2, {0, 2, 2, 0, 0, 0, 2, 2}));
  // Its corners lie at ±9, outside every rectangle below, so it is never taken, even by a
  // rectangle that lies wholly inside it: corners are tested, not areas.
  const hg::Handle big =
      object(ax, "Hpanel", rt::Value::matrix(4, 2, {-9, 9, 9, -9, -9, -9, 9, 9}));
  // This kind is never taken: its point (1,1) lies in several of the rectangles, yet it appears in
  // no expected list.
  const hg::Handle label = object(ax, "ValueAtPoint", rt::Value::matrix(1, 2, {1, 1}));
  // An STL model: its outline lies in the rectangle, one of its vertices far out.
  const hg::Handle stl = object(ax, "STL", rt::Value::matrix(2, 2, {1, 1.5, 1, 1.5}),
                                rt::Value::column({1, 1.5, 30}), rt::Value::column({1, 1.5, 30}));
  // A wall whose outline has a NaN break; the NaN row is no test point.
  const hg::Handle wall = object(ax, "Vpanel", rt::Value::matrix(3, 2, {-1, NAN, 3, 1, NAN, 1}));
  // The expected lists keep this order, as in square before stl.
  const std::vector<hg::Handle> all{square, big, label, stl, wall};
  using H = std::vector<hg::Handle>;
  struct Case {
    const char* what;
    gn::PlanCorner P0, P1;
    H taken;
  };
  // Left to right needs every tested point inside, right to left just one. The first case leaves
  // the STL model out because its vertex at 30 is outside, though its outline fits. In the case
  // with equal x the square has two corners on the line, so the right-to-left rule would take it;
  // the empty result shows which rule applies.
  const std::vector<Case> cases = {
      {"left to right over all of the square", {-0.5, -0.5}, {2.5, 2.5}, H{square}},
      {"left to right over half of it", {-0.5, -0.5}, {1, 2.5}, H{}},
      {"right to left over half of it", {1, 2.5}, {-0.5, -0.5}, H{square, stl}},
      {"same x: the window rule", {0, -1}, {0, 3}, H{}},
      {"a wall's edge through the band, no end in it", {1.5, 0.5}, {0.5, 1.5}, H{stl}},
      {"right to left inside the big panel only", {6, 6}, {5, 5}, H{}},
      {"right to left on the wall's end", {3.2, 0.8}, {2.9, 1.2}, H{wall}},
  };
  for (const Case& c : cases) EXPECT_EQ(gn::objectsinrectangle(all, c.P0, c.P1), c.taken) << c.what;
}

struct RubberBand : gn::testing::CommandsTest {
  // Empty until the tool hands over its result, which tells "not called" from "called with an
  // empty list".
  std::optional<std::vector<hg::Handle>> opened;
  hg::Handle plan() const { return hg::getappdata(fig, "axes2D").scalar(); }
  // The corners are (x0,0), (x1,0), (x1,2) and (x0,2).
  hg::Handle panel(double x0, double x1) const {
    gn::createhorizontalpanel(fig, rt::Value::matrix(4, 2, {x0, x1, x1, x0, 0, 0, 2, 2}));
    return hg::findall(plan(), {{"Tag", rt::Value("Hpanel")}}).front();
  }
  // Stores the result in place of opening a window, so these tests have no dialog to answer.
  void start() {
    gn::interactivemultiselection([this](const std::vector<hg::Handle>& t) { opened = t; });
  }
  std::size_t rectangles() const {
    return hg::findall(plan(), {{"Tag", rt::Value("rectangleSGI")}}).size();
  }
  // What the tool borrows must be returned on each way out: the object's hit test, the pointer
  // shape and the window's callbacks. The drawn rectangle must be gone as well.
  void expect_given_back(hg::Handle h) const {
    EXPECT_EQ(hg::get_string(h, "HitTest"), "on");
    EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
    EXPECT_EQ(hg::get_callback(fig, "ButtonDownFcn").text(), "gnomara('StartRZM')");
    EXPECT_EQ(hg::get_callback(fig, "KeyPressFcn").text(), "gnomara('Keyboard')");
    EXPECT_TRUE(hg::get_callback(fig, "WindowButtonDownFcn").empty());
    EXPECT_EQ(rectangles(), 0u);
  }
};

// From (1,3) to (-1,-1) the rectangle covers x from -1 to 1. The panel's corners at x = 0 are
// inside and those at x = 4 are not, which is enough from right to left.
TEST_F(RubberBand, RightToLeftOverHalfAPanelTakesIt) {
  const hg::Handle h = panel(0, 4);
  start();
  // While the tool runs, the panel lets clicks through to the window, so a corner can be set on
  // top of it.
  EXPECT_EQ(hg::get_string(h, "HitTest"), "off");
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "fullcrosshair");
  app.clickAt(plan(), 1, 3);
  EXPECT_EQ(rectangles(), 1u);
  EXPECT_EQ(hg::get_callback(fig, "WindowButtonMotionFcn").text(), "gnomara('moveSGI')");
  app.clickAt(plan(), -1, -1);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, std::vector<hg::Handle>{h});
  expect_given_back(h);

  // Clears the first result; otherwise the check that nothing opened would see the old one. The
  // same two corners are then clicked in reverse order, which needs the whole panel inside.
  opened.reset();
  start();
  app.clickAt(plan(), -1, -1);
  app.clickAt(plan(), 1, 3);
  EXPECT_FALSE(opened);  // nothing taken, nothing opened
  expect_given_back(h);
}

// The "Select objects" window that the tool opens on the objects taken keeps the objects menu
// in step with what its actions change, as the one opened on the list of all objects does.
TEST_F(RubberBand, TheWindowItOpensKeepsTheObjectsMenuInStep) {
  const hg::Handle h = panel(0, 4);
  // The panel was created directly and not by a command, so the menu is brought up to date by hand
  // before its mark is read.
  gn::updateobjectsmenu(fig);
  // Looks the menu and its entry up afresh at each call, so it reads the right mark even after the
  // menu has been rebuilt.
  const auto mark = [&] {
    const hg::Handle menu = hg::get(control("object"), "UIContextMenu").scalar();
    return hg::get_string(hg::findall(menu, {{"Tag", rt::Value("preOBJ4")}}).at(0), "Checked");
  };
  ASSERT_EQ(mark(), "on");
  // Must be in place before the second corner is clicked, since that click opens the window and
  // waits in it.
  app.whenWaiting([&] {
    const hg::Handle w = hg::findall(hg::kRoot, {{"Tag", rt::Value("ListSelection")}}).at(0);
    app.click(hg::findall(w, {{"Tag", rt::Value("add_all")}}).at(0));
    app.click(hg::findall(w, {{"Tag", rt::Value("active")}}).at(0));
    // Escape (27) ends the wait if the window is still open; without it the click below would not
    // return.
    if (hg::ishandle(w)) app.key(w, 27);
  });
  // Starts the tool from its own item, so the real window opens and not the fixture's stand-by
  // function.
  app.click(item("InteractiveMultiSelection"));
  app.clickAt(plan(), 1, 3);
  app.clickAt(plan(), -1, -1);
  EXPECT_TRUE(app.errors().empty());
  EXPECT_EQ(hg::getappdata(h, "active"), rt::Value(0.0));
  EXPECT_EQ(mark(), "off");
}

// Escape must undo both stages: before the first corner there is no rectangle yet, after it one is
// drawn and a motion action is installed. Neither way may hand over a result.
TEST_F(RubberBand, EscapeEndsItBeforeAndAfterTheFirstCorner) {
  const hg::Handle h = panel(0, 4);
  start();
  app.key(fig, 'x');  // other keys keep waiting
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "fullcrosshair");
  app.key(fig, 27);
  expect_given_back(h);
  // The idle read-out must be back, or moving the pointer would go on driving a rectangle that no
  // longer exists.
  EXPECT_EQ(hg::get_callback(fig, "WindowButtonMotionFcn").text(), "gnomara('PointerPosition')");
  start();
  app.clickAt(plan(), 5, 3);
  app.key(fig, 27);
  expect_given_back(h);
  EXPECT_FALSE(opened);
}

// With nothing to select, the tool leaves the pointer and the press action as they were, so there
// is nothing to end with Escape.
TEST_F(RubberBand, WithoutObjectsNothingStarts) {
  start();
  EXPECT_NE(hg::get_string(fig, "Pointer"), "fullcrosshair");
  EXPECT_EQ(hg::get_callback(fig, "ButtonDownFcn").text(), "gnomara('StartRZM')");
}

}  // namespace
