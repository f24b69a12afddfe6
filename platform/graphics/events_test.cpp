/*
 * Drives the hg graphics layer without a display: each test builds figures and objects, sends
 * presses, motions, releases, keys or clicks through hg or HeadlessApp, then compares what the
 * callbacks logged with an exact list. The Window tests share one fixture whose callbacks append
 * to a common log that take() empties between steps. The Busy tests send input while a callback is
 * running and check whether it is dropped, held, merged or run at once. The Controls tests check
 * that a control's state is updated before its callback reads it. A HeadlessApp has to exist
 * before the first figure is made.
 */
#include "platform/graphics/events.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"

namespace {

using hg::Button;
using hg::Handle;

// The order is left, bottom, width, height. Figure positions built here also feed the
// PointerLocation and resize arithmetic below.
rt::Value rect(double x, double y, double w, double h) {
  return rt::Value::row({x, y, w, h});
}

// A second click gives "open" whichever button made it, while a single click depends on button and
// modifier: shift with left acts as middle, control with left acts as right.
TEST(Events, SelectionTypeOfPresses) {
  struct Case {
    Button b;
    bool shift, control;
    int clicks;
    const char* type;
  };
  // Only the first entry names Case. That fixes the element type of the list, and the bare braces
  // after it convert to it.
  for (const Case& c : {Case{Button::Left, false, false, 1, "normal"},
                        {Button::Left, true, false, 1, "extend"},
                        {Button::Middle, false, false, 1, "extend"},
                        {Button::Right, false, false, 1, "alt"},
                        {Button::Left, false, true, 1, "alt"},
                        {Button::Left, false, false, 2, "open"},
                        {Button::Right, false, false, 2, "open"}}) {
    // A new app and figure for each row keep one press's selection type from carrying over into
    // the next.
    hg::HeadlessApp app;
    const Handle fig = hg::figure();
    hg::PointerEvent e{50, 50, c.b, {c.shift, c.control, false}, c.clicks};
    hg::press(fig, e);
    // The property name is in lower case here and mixed case in other tests, so lookup has to
    // ignore case.
    EXPECT_EQ(hg::get_string(fig, "selectiontype"), c.type) << c.type;
  }
}

TEST(Events, KeysSetCharacterKeyAndModifiers) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  std::vector<std::string> seen;
  // Logs the character code and the key name as they stand while the callback runs; -1 marks an
  // empty CurrentCharacter.
  hg::set(fig, "KeyPressFcn", hg::Callback([&] {
            const rt::Value cc = hg::get(hg::gcbf(), "CurrentCharacter");
            seen.push_back(std::to_string(cc.isempty() ? -1 : static_cast<int>(cc[0])) + " " +
                           hg::get_string(hg::gcbf(), "CurrentKey"));
          }));
  // int{'a'} rather than 'a': the braced list needs a single element type, and the other entries
  // are int. For 'B' the character stays 66 while the key name is the lower-case "b".
  for (int c : {28, 29, 30, 31, 27, 127, 13, int{'a'}, int{'B'}}) app.key(fig, c);
  // Code 0 means the key produces no character, so CurrentCharacter is expected to be empty and
  // only the name tells the key.
  app.key(fig, hg::KeyEvent{0, "f1", {}});
  app.key(fig, hg::KeyEvent{0, "pageup", {}});
  EXPECT_EQ(seen, (std::vector<std::string>{"28 leftarrow", "29 rightarrow", "30 uparrow",
                                            "31 downarrow", "27 escape", "127 delete", "13 return",
                                            "97 a", "66 b", "-1 f1", "-1 pageup"}));
  // The second flag is control. This press also appends to seen, which is harmless because seen
  // has already been compared.
  app.key(fig, hg::KeyEvent{'s', "s", {false, true, false}});
  const rt::Value mods = hg::get(fig, "CurrentModifier");
  // ASSERT rather than EXPECT, so that cell_at(0) is not reached when the list is empty.
  ASSERT_EQ(mods.numel(), 1u);
  EXPECT_EQ(mods.cell_at(0).str(), "control");
}

// A window whose controls and drawn objects record which callbacks ran.
class Window : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test and calls SetUp after the members are constructed, so
  // app is already there when the figure is made and log starts empty.
  void SetUp() override {
    fig = hg::figure({{"Position", rect(100, 100, 400, 300)},
                      {"WindowButtonDownFcn", [this] { log.push_back("window"); }}});
    // 200 pixels cover 10 data units, so pixel p lies at data (p - 1) / 20: 51 is 2.5 and 101 is
    // 5.
    ax = hg::axes(fig, {{"Units", "pixels"},
                        {"Position", rect(1, 1, 200, 200)},
                        {"XLim", rt::Value::row({0, 10})},
                        {"YLim", rt::Value::row({0, 10})},
                        {"ButtonDownFcn", [this] { log.push_back("axes"); }}});
    // Covers the whole axes at z = 1, so a press that misses everything in front of it still lands
    // here rather than on the axes.
    low = hg::patch(ax, {{"XData", rt::Value::column({0, 10, 10, 0})},
                         {"YData", rt::Value::column({0, 0, 10, 10})},
                         {"ZData", rt::Value::column({1, 1, 1, 1})},
                         {"ButtonDownFcn", [this] { log.push_back("low"); }}});
    // Created first but drawn on top: depth decides, not creation order.
    high = hg::patch(ax, {{"XData", rt::Value::column({0, 5, 5, 0})},
                          {"YData", rt::Value::column({0, 0, 5, 5})},
                          {"ZData", rt::Value::column({5, 5, 5, 5})},
                          {"ButtonDownFcn", [this] { log.push_back("high"); }}});
    // Puts the patch at z = 5 last in stacking order. If picking went by that order, low would win
    // where the two overlap; the tests expect high.
    hg::uistack(high, "bottom");
    // Spans x 250 to 350 and y 10 to 30, clear of the axes, so a press at (300, 20) hits its
    // middle. It has both a ButtonDownFcn and a Callback so that tests can tell which one ran.
    label = hg::uicontrol(fig, {{"Style", "text"},
                                {"Position", rect(250, 10, 100, 20)},
                                {"ButtonDownFcn", [this] { log.push_back("label"); }},
                                {"Callback", [this] { log.push_back("label callback"); }}});
  }
  // Returns the log and leaves it empty, so each expectation covers only what happened since the
  // previous take().
  std::vector<std::string> take() { return std::exchange(log, {}); }

  hg::HeadlessApp app;
  std::vector<std::string> log;
  Handle fig, ax, low, high, label;
};

// The figure's own callback comes first in each list, followed by that of the object hit. gco
// follows the object that took the press.
TEST_F(Window, HitTestingFollowsDepthAndHitTest) {
  hg::press(fig, {50, 50});  // data (2.5, 2.5): both patches, the higher one wins
  EXPECT_EQ(take(), (std::vector<std::string>{"window", "high"}));
  EXPECT_EQ(hg::gco(), high);
  hg::press(fig, {150, 150});  // data (7.5, 7.5): only the low patch
  EXPECT_EQ(take(), (std::vector<std::string>{"window", "low"}));
  // The patch stays visible but is no longer a target, so the same point now belongs to the axes
  // behind it.
  hg::set(low, "HitTest", "off");
  hg::press(fig, {150, 150});  // passes through to the axes
  EXPECT_EQ(take(), (std::vector<std::string>{"window", "axes"}));
  EXPECT_EQ(hg::gco(), ax);
  // Beyond the axes, which end at 200, and above the label, which ends at y = 30. The figure
  // itself becomes the current object.
  hg::press(fig, {350, 250});  // empty figure area
  EXPECT_EQ(take(), (std::vector<std::string>{"window"}));
  EXPECT_EQ(hg::gco(), fig);
  EXPECT_EQ(hg::get_double(hg::kRoot, "CurrentFigure"), fig);
  const rt::Value loc = hg::get(hg::kRoot, "PointerLocation");
  // Both the figure's position and the point within it count from 1, so one is taken off: 100 +
  // 350 - 1 = 449 on the screen.
  EXPECT_EQ(loc[0], 100 + 350 - 1);
  EXPECT_EQ(loc[1], 100 + 250 - 1);
}

// Places an image, a text and a line at different depths around the low patch, then presses just
// inside and just outside the edge of each.
TEST_F(Window, TextsImagesAndLinesAreHitWhereTheyAreDrawn) {
  // Axes of 200x200 pixels over 0..10: 20 pixels per unit.
  const Handle img = hg::image(ax, {{"CData", rt::Value::zeros({2, 2})},
                                    {"XData", rt::Value::row({7, 8})},
                                    {"YData", rt::Value::row({1, 2})},
                                    {"ButtonDownFcn", [this] { log.push_back("image"); }}});
  // At z = 9 it lies in front of the low patch. Half its 60 pixel width is 30, so an offset of 29
  // from the centre hits and 31 misses.
  const Handle txt = hg::text(ax, {{"Position", rt::Value::row({6, 8, 9})},
                                   {"String", "North"},
                                   {"FontSize", 15.0},
                                   {"HorizontalAlignment", "center"},
                                   {"ButtonDownFcn", [this] { log.push_back("text"); }}});
  // At z = 6 it is in front of the low patch as well, so a press close enough goes to the line and
  // one farther off falls to the patch.
  const Handle ln = hg::line(ax, {{"XData", rt::Value::row({6, 9})},
                                  {"YData", rt::Value::row({4, 4})},
                                  {"ZData", rt::Value::row({6, 6})},
                                  {"ButtonDownFcn", [this] { log.push_back("line"); }}});
  // "North" at 15 pt: 5 x 12 px wide, 25 px high, centred on (6, 8).
  hg::press(fig, {1 + 6 * 20 + 29, 1 + 8 * 20 + 12});
  hg::press(fig, {1 + 6 * 20 + 31, 1 + 8 * 20});
  hg::press(fig, {1 + 7.5 * 20, 1 + 4 * 20 + 2.5});  // within 3 pixels of the line
  // Half a pixel past the tolerance: the line at y = 4 is drawn at pixel 81 and this press is at
  // 84.5, so the low patch gets it.
  hg::press(fig, {1 + 7.5 * 20, 1 + 4 * 20 + 3.5});
  EXPECT_EQ(take(), (std::vector<std::string>{"window", "text", "window", "low", "window", "line",
                                              "window", "low"}));
  // The image lies at z = 0, under the low patch, until that patch lets presses through.
  hg::press(fig, {1 + 8.4 * 20, 1 + 2.4 * 20});
  // With the patch out of the way, only the image's own extent decides. Its cell centres are at 7
  // and 8, one unit apart, so it reaches half a unit further, from 6.5 to 8.5: 8.4 is inside and
  // 8.6 is not.
  hg::set(low, "HitTest", "off");
  hg::press(fig, {1 + 8.4 * 20, 1 + 2.4 * 20});  // inside the image's half-cell border
  hg::press(fig, {1 + 8.6 * 20, 1 + 2.4 * 20});  // beyond it
  EXPECT_EQ(take(),
            (std::vector<std::string>{"window", "low", "window", "image", "window", "axes"}));
  (void)img, (void)txt, (void)ln;
}

// Enabled, the control keeps left presses to itself and lets only the right press through to the
// button-down callbacks. Inactive, presses of left, middle and right all reach the window and then
// the label.
TEST_F(Window, ButtonDownOfControlsFollowsEnable) {
  hg::press(fig, {300, 20});  // left press on an enabled control: the control's own
  EXPECT_TRUE(take().empty());
  // No callback ran, yet the press still made the label the current object.
  EXPECT_EQ(hg::gco(), label);
  hg::press(fig, {300, 20, Button::Right});
  EXPECT_EQ(take(), (std::vector<std::string>{"window", "label"}));
  hg::set(label, "Enable", "inactive");
  hg::press(fig, {300, 20});
  EXPECT_EQ(take(), (std::vector<std::string>{"window", "label"}));
  // The click is expected to act as a plain press: "label callback" must not appear in the log.
  app.click(label);  // an inactive control does not run its Callback
  EXPECT_EQ(take(), (std::vector<std::string>{"window", "label"}));
  // Every button's press on an inactive control reaches it (a right press that opens a
  // dialog, a middle press that resets something).
  hg::press(fig, {300, 20, Button::Right});
  hg::press(fig, {300, 20, Button::Middle});
  EXPECT_EQ(take(), (std::vector<std::string>{"window", "label", "window", "label"}));
}

TEST_F(Window, RightPressOpensTheContextMenu) {
  // The menu belongs to the figure but opens only for an object whose UIContextMenu names it, here
  // the label.
  const Handle menu = hg::uicontextmenu(fig, {{"Callback", [this] { log.push_back("menu"); }}});
  const Handle item =
      hg::uimenu(menu, {{"Label", "MOVE"}, {"Callback", [this] { log.push_back("MOVE"); }}});
  hg::set(label, "UIContextMenu", menu);
  EXPECT_EQ(hg::get_string(menu, "Visible"), "off");
  hg::press(fig, {300, 20, Button::Right});
  // The menu's own Callback runs last, after the window's and the label's button-down callbacks.
  EXPECT_EQ(take(), (std::vector<std::string>{"window", "label", "menu"}));
  EXPECT_EQ(hg::get_string(menu, "Visible"), "on");
  // The menu opens at the press point, in the figure's pixels.
  EXPECT_EQ(hg::get(menu, "Position"), rt::Value::row({300, 20}));
  // Choosing an item runs its Callback and hides the menu again.
  app.click(item);
  EXPECT_EQ(take(), (std::vector<std::string>{"MOVE"}));
  EXPECT_EQ(hg::get_string(menu, "Visible"), "off");
  hg::press(fig, {300, 20});  // a left press leaves it closed
  EXPECT_EQ(hg::get_string(menu, "Visible"), "off");
}

// CurrentPoint holds two points on the line of sight through the pointer: row 0 at the near end (z
// = 4, the upper ZLim) and row 1 at the far end (z = -1). In this flat view both share the same x
// and y.
TEST_F(Window, AxesCurrentPointIsThePickLineInDataUnits) {
  hg::set(ax, "ZLim", rt::Value::row({-1, 4}));
  hg::press(fig, {51, 101});
  const rt::Value cp = hg::get(ax, "CurrentPoint");
  ASSERT_EQ(cp.dims(), (rt::Dims{2, 3}));
  EXPECT_DOUBLE_EQ(cp.at(0, 0), 2.5);
  EXPECT_DOUBLE_EQ(cp.at(0, 1), 5.0);
  EXPECT_DOUBLE_EQ(cp.at(0, 2), 4.0);
  EXPECT_DOUBLE_EQ(cp.at(1, 0), 2.5);
  EXPECT_DOUBLE_EQ(cp.at(1, 2), -1.0);
  // 5 is the middle of 0 to 10, so reversing the axis leaves it where it was.
  hg::set(ax, "YDir", "reverse");
  EXPECT_DOUBLE_EQ(hg::get(ax, "CurrentPoint").at(0, 1), 5.0);
  // x is (21 - 1) / 20 = 1. y is (41 - 1) / 20 = 2 units up from the bottom, which on the reversed
  // axis reads 10 - 2 = 8.
  hg::motion(fig, 21, 41);
  EXPECT_DOUBLE_EQ(hg::get(ax, "CurrentPoint").at(0, 0), 1.0);
  EXPECT_DOUBLE_EQ(hg::get(ax, "CurrentPoint").at(0, 1), 8.0);
  const rt::Value fcp = hg::get(fig, "CurrentPoint");
  EXPECT_EQ(fcp, rt::Value::row({21, 41}));
}

// A press installs the drag callbacks, the release removes them.
TEST_F(Window, DragCallbacksInstalledAndRemovedAtRunTime) {
  std::vector<double> xs;
  // The callback sits on the high patch, which the press at (50, 50) hits. It installs the other
  // two on the figure, because motion and release are delivered there.
  hg::set(high, "ButtonDownFcn", [&] {
    hg::set(hg::gcbf(), "WindowButtonMotionFcn",
            [&] { xs.push_back(hg::get(hg::gcbf(), "CurrentPoint")[0]); });
    // Clears its own property while it is still running, along with the motion callback.
    hg::set(hg::gcbf(), "WindowButtonUpFcn", [] {
      hg::set(hg::gcbf(), "WindowButtonMotionFcn", "");
      hg::set(hg::gcbf(), "WindowButtonUpFcn", "");
    });
  });
  hg::motion(fig, 10, 10);
  hg::press(fig, {50, 50});
  hg::motion(fig, 60, 50);
  hg::motion(fig, 70, 50);
  hg::release(fig, {70, 50});
  hg::motion(fig, 80, 50);
  // The motion at 10 came before the press and the one at 80 after the release, so neither is
  // recorded.
  EXPECT_EQ(xs, (std::vector<double>{60, 70}));
  EXPECT_TRUE(hg::get(fig, "WindowButtonMotionFcn").isempty());
}

TEST(Busy, EventsForABusyNonInterruptibleFigureWithCancelAreDropped) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure({{"Interruptible", "off"}, {"BusyAction", "cancel"}});
  int presses = 0, keys = 0, motions = 0, clicks = 0;
  hg::set(fig, "WindowButtonDownFcn", [&] { ++presses; });
  hg::set(fig, "WindowButtonMotionFcn", [&] { ++motions; });
  const Handle b = hg::uicontrol(
      fig, {{"Interruptible", "off"}, {"BusyAction", "cancel"}, {"Callback", [&] { ++clicks; }}});
  // The busy callback. Its drawnow is where the posted block gets to run, so the input in that
  // block arrives while this callback is still active.
  hg::set(fig, "KeyPressFcn", [&] {
    ++keys;
    hg::drawnow();  // a slow callback that lets the display catch up
  });
  // Queued before the key press that starts the busy callback. If 'x' were not dropped, it would
  // enter KeyPressFcn again and keys would be 2.
  app.post([&] {
    hg::press(fig, {5, 5});
    hg::motion(fig, 6, 6);
    app.key(fig, 'x');
    app.click(b);
  });
  app.key(fig, 'k');
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(motions, 0);
  EXPECT_EQ(clicks, 0);
  // Once idle, events run again.
  hg::press(fig, {5, 5});
  // Only the new press counts; the dropped one is not replayed once the figure is idle.
  EXPECT_EQ(presses, 1);
}

TEST(Busy, MotionDuringASlowCallbackIsCoalescedToTheLastPosition) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure({{"Interruptible", "off"}, {"BusyAction", "queue"}});
  std::vector<double> xs;
  hg::set(fig, "WindowButtonMotionFcn",
          [&] { xs.push_back(hg::get(hg::gcbf(), "CurrentPoint")[0]); });
  int presses = 0;
  hg::set(fig, "WindowButtonDownFcn", [&] {
    ++presses;
    // i is captured by value because the posted functions run later, at drawnow, when the loop has
    // moved on.
    for (int i = 1; i <= 50; ++i) app.post([&, i] { hg::motion(fig, i, 10); });
    hg::drawnow();
    EXPECT_TRUE(xs.empty()) << "motion ran inside the busy callback";
  });
  hg::press(fig, {1, 1});
  EXPECT_EQ(presses, 1);
  // The held motion runs once the press callback has ended, before press returns, with no further
  // drawnow. Fifty motions leave a single call at the last position.
  EXPECT_EQ(xs, (std::vector<double>{50}));
}

// Events held while a non-interruptible callback runs keep their order: a motion merges
// only with a held motion that nothing followed.
TEST(Busy, HeldEventsKeepTheirOrder) {
  struct Case {
    const char* name;
    // The number is the x position of the event, which the callbacks log after their letter.
    std::vector<std::pair<char, double>> events;  // m: motion, u: release, d: press
    std::vector<std::string> expected;
  };
  // In the second case 10 merges into 15, the release at 20 closes that run, and 30 merges into 35
  // as a run of its own.
  const std::vector<Case> cases = {
      {"motion release motion", {{'m', 10}, {'u', 20}, {'m', 30}}, {"m10", "u20", "m30"}},
      {"motions merge before a release",
       {{'m', 10}, {'m', 15}, {'u', 20}, {'m', 30}, {'m', 35}},
       {"m15", "u20", "m35"}},
      {"press between motions", {{'m', 1}, {'d', 2}, {'m', 3}, {'u', 4}}, {"m1", "d2", "m3", "u4"}},
  };
  for (const Case& c : cases) {
    hg::HeadlessApp app;
    const Handle fig = hg::figure({{"Interruptible", "off"}, {"BusyAction", "queue"}});
    std::vector<std::string> log;
    // Reads the point when the callback runs, not when the event was sent. "u20" therefore needs
    // each held event to bring its own position back with it, even though later ones have already
    // arrived.
    auto x = [&] { return std::to_string(static_cast<int>(hg::get(fig, "CurrentPoint")[0])); };
    hg::set(fig, "WindowButtonMotionFcn", [&] { log.push_back("m" + x()); });
    hg::set(fig, "WindowButtonUpFcn", [&] { log.push_back("u" + x()); });
    // Serves as the busy callback since its own run is not logged. It sends the events directly,
    // so they are held even without a drawnow.
    hg::set(fig, "KeyPressFcn", [&] {
      for (const auto& [kind, at] : c.events) {
        if (kind == 'm') hg::motion(fig, at, 5);
        if (kind == 'u') hg::release(fig, {at, 5});
        if (kind == 'd') hg::press(fig, {at, 5});
      }
      EXPECT_TRUE(log.empty()) << c.name << ": an event ran inside the busy callback";
    });
    hg::set(fig, "WindowButtonDownFcn", [&] { log.push_back("d" + x()); });
    app.key(fig, 'k');
    EXPECT_EQ(log, c.expected) << c.name;
  }
}

// The window through which a long computation is stopped takes its input at the busy
// callback's drawnow, whatever its BusyAction; the busy window's own input is still dropped.
TEST(Busy, AWindowThatTakesInputWhileBusyIsHeardAtDrawnow) {
  // Both settings must give the same log, since taking input while busy overrides the window's
  // BusyAction.
  for (const char* action : {"cancel", "queue"}) {
    SCOPED_TRACE(action);
    hg::HeadlessApp app;
    const Handle busy = hg::figure({{"Interruptible", "off"}, {"BusyAction", "cancel"}});
    const Handle stop = hg::figure({{"Interruptible", "off"}, {"BusyAction", action}});
    hg::take_input_while_busy(stop);
    std::vector<std::string> log;
    // what is captured by value because the parameter is gone by the time the callback runs; log
    // is captured by reference so that all of them write to the same list.
    const auto logs = [&](std::string what) { return [&log, what] { log.push_back(what); }; };
    hg::set(stop, "WindowButtonDownFcn", logs("stop press"));
    hg::set(stop, "WindowButtonMotionFcn", logs("stop motion"));
    hg::set(stop, "WindowButtonUpFcn", logs("stop release"));
    hg::set(stop, "KeyPressFcn", logs("stop key"));
    hg::set(busy, "WindowButtonDownFcn", logs("busy press"));
    hg::set(busy, "KeyPressFcn", [&] {
      app.post([&] {
        hg::press(stop, {5, 5});
        hg::motion(stop, 6, 6);
        hg::release(stop, {6, 6});
        app.key(stop, 'x');
        // Sent to the busy window itself, whose BusyAction is cancel, so "busy press" must not
        // appear.
        hg::press(busy, {5, 5});
      });
      hg::drawnow();
      // Coming last in the list, this entry shows that the stop window's events ran inside drawnow
      // and not after the callback.
      log.push_back("drawn");
    });
    app.key(busy, 'k');
    EXPECT_EQ(log, (std::vector<std::string>{"stop press", "stop motion", "stop release",
                                             "stop key", "drawn"}));
  }
}

TEST(Busy, InterruptibleCallbacksLetEventsRunAtDrawnow) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();  // Interruptible on by default
  // inside starts at -1, so a callback that never got past drawnow cannot be taken for one that
  // saw no motion.
  int motions = 0, inside = -1;
  hg::set(fig, "WindowButtonMotionFcn", [&] { ++motions; });
  hg::set(fig, "KeyPressFcn", [&] {
    app.post([&] { hg::motion(fig, 3, 3); });
    hg::drawnow();
    // Copied while the callback is still running: a motion delivered only afterwards would leave
    // this at 0.
    inside = motions;
  });
  app.key(fig, 'a');
  EXPECT_EQ(inside, 1);
}

// A callback whose window was closed while it waited ends there without a word; any other
// error is still reported, and the next callback runs as usual.
TEST(Busy, ACallbackWhoseWindowWasClosedEndsWithoutAWord) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  std::vector<std::string> seen;
  const Handle waits = hg::uicontrol(fig, {{"Callback", [] { throw hg::WindowClosed(); }}});
  const Handle fails =
      hg::uicontrol(fig, {{"Callback", [] { throw rt::RuntimeError("Invalid handle"); }}});
  const Handle works = hg::uicontrol(fig, {{"Callback", [&] { seen.push_back("works"); }}});
  app.click(waits);
  EXPECT_TRUE(app.errors().empty());
  // The exception does not leave click; its message is collected by the app, and the next click
  // works as before.
  app.click(fails);
  EXPECT_EQ(app.takeErrors(), std::vector<std::string>{"Invalid handle"});
  app.click(works);
  EXPECT_EQ(seen, std::vector<std::string>{"works"});
}

TEST(Controls, ActivationSetsValuesThenRunsCallback) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  std::vector<std::string> seen;
  // Reads Value and SelectionType from inside the callback, so the new value has to be set before
  // the callback is called.
  auto record = [&] {
    seen.push_back(hg::get(hg::gcbo(), "Value").isempty()
                       ? std::string("[]")
                       : std::to_string(static_cast<int>(hg::get_double(hg::gcbo(), "Value"))) +
                             " " + hg::get_string(hg::gcbf(), "SelectionType"));
  };
  const Handle check = hg::uicontrol(fig, {{"Style", "checkbox"}, {"Callback", record}});
  const Handle list = hg::uicontrol(fig, {{"Style", "listbox"},
                                          {"String", rt::Value::cellstr({"Paris", "Lyon"})},
                                          {"Callback", record}});
  EXPECT_EQ(hg::get_double(list, "Value"), 1.0);
  app.click(check);
  app.click(check);
  // A double click runs the callback twice, first as "normal" and then as "open". Lyon is the
  // second entry and Value counts from 1, hence 2.
  app.doubleClick(list, "Lyon");
  EXPECT_EQ(seen, (std::vector<std::string>{"1 normal", "0 normal", "2 normal", "2 open"}));
  const Handle edit = hg::uicontrol(fig, {{"Style", "edit"}});
  app.typeInto(edit, "3.5");
  EXPECT_EQ(hg::get_string(edit, "String"), "3.5");
  EXPECT_EQ(hg::gco(), edit);
}

// A slider moves between its ends only. A handle dragged to an end is read back as Min + t ×
// range, which can miss the end by a rounding (here Max + 4e-15): the value is the end itself.
TEST(Controls, ASliderTakesNoValueBeyondItsEnds) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  const double min = -23.475308642200002, max = 23.5;
  std::vector<double> seen;
  const Handle s = hg::uicontrol(
      fig, {{"Style", "slider"},
            {"Min", min},
            {"Max", max},
            {"Value", 0},
            {"Callback", [&] { seen.push_back(hg::get_double(hg::gcbo(), "Value")); }}});
  constexpr double kScale = 100000;  // the toolkit's whole-number positions
  const double dragged = min + (max - min) * kScale / kScale;
  // Checks that the rounding really overshoots on these numbers; otherwise the first value would
  // not exercise the upper limit.
  ASSERT_GT(dragged, max);
  // The first two are above the range and become max, the next two are below it and become min,
  // and 12.25 passes unchanged. The comparison is exact, so being merely close to an end fails.
  for (const double v : {dragged, 30.0, min - 1e-12, -40.0, 12.25}) hg::activate_with_value(s, v);
  EXPECT_EQ(seen, (std::vector<double>{max, max, min, min, 12.25}));
  // A slider without a range keeps what it is given.
  hg::set(s, {{"Min", 5}, {"Max", 5}});
  hg::activate_with_value(s, 7);
  EXPECT_EQ(seen.back(), 7);
}

TEST(Controls, MenusAndTools) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  std::vector<std::string> seen;
  const Handle menu = hg::uimenu(fig, {{"Label", "File"}});
  const Handle item =
      hg::uimenu(menu, {{"Label", "Open"}, {"Callback", [&] { seen.push_back("open"); }}});
  const Handle bar = hg::uitoolbar(fig);
  // Each click flips State, then runs the callback for the new state and after it ClickedCallback.
  // Two clicks end at "off" again.
  const Handle tool =
      hg::uitoggletool(bar, {{"OnCallback", [&] { seen.push_back("on"); }},
                             {"OffCallback", [&] { seen.push_back("off"); }},
                             {"ClickedCallback", [&] { seen.push_back("clicked"); }}});
  app.click(item);
  app.click(tool);
  app.click(tool);
  EXPECT_EQ(hg::get_string(tool, "State"), "off");
  EXPECT_EQ(seen, (std::vector<std::string>{"open", "on", "clicked", "off", "clicked"}));
}

TEST(Controls, ResizeSetsThePositionThenRunsResizeFcn) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure({{"Position", rect(10, 20, 300, 200)}});
  rt::Value seen;
  // Taken inside ResizeFcn, so the new size must already be in Position by then. The corner (10,
  // 20) stays as it was.
  hg::set(fig, "ResizeFcn", [&] { seen = hg::get(hg::gcbf(), "Position"); });
  hg::resize(fig, 640, 480);
  EXPECT_EQ(seen, rect(10, 20, 640, 480));
}

}  // namespace
