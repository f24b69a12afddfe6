/*
 * These tests drive choixmultiple through a headless application, with no real window or user. The
 * dialog blocks while it waits, so each test that opens one first registers a handler with
 * whenWaiting. That handler runs during the wait, finds the window among the root's figures,
 * inspects it and ends the wait by a click, a close or a key. What it sees goes into locals
 * captured by reference, which are checked once the call has returned. An empty figures()
 * afterwards shows that no window was left behind.
 */
#include "ui/choicedialog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"

namespace {

std::vector<hg::Handle> figures() {
  return hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}});
}

std::vector<hg::Handle> buttons(hg::Handle fig) {
  return hg::findall(fig, {{"Style", rt::Value("pushbutton")}});
}

// Numbers below ten are padded, so for n up to 99 each label has five characters and the same 40
// pixel width: "map07", "map10". The column arithmetic of the tests relies on this equal width.
rt::Value labels(std::size_t n) {
  std::vector<std::string> v;
  for (std::size_t i = 1; i <= n; ++i)
    v.push_back(i < 10 ? "map0" + std::to_string(i) : "map" + std::to_string(i));
  return rt::Value::cellstr(v);
}

// With the fake measure a label of five characters is 40 pixels wide: buttons of 45. A screen
// 250 pixels wide has room for four of them in a row (floor((225 - 5) / 45)).
struct ChoiceDialog : ::testing::Test {
  hg::HeadlessApp app;
  void screen(double w, double h) {
    hg::set(hg::kRoot, "ScreenSize", rt::Value::row({1, 1, w, h}));
  }
};

TEST_F(ChoiceDialog, TenLabelsMakeFourRowsOfThree) {
  screen(250, 1000);
  // Sets merge equal coordinates, so their sizes count the distinct columns (left edges) and rows
  // (bottom edges) of the grid.
  std::set<double> xs, ys;
  double x_of_10 = 0;
  app.whenWaiting([&] {
    const hg::Handle fig = figures().front();
    EXPECT_EQ(hg::get_string(fig, "Name"), "Select");
    EXPECT_EQ(hg::get_string(fig, "WindowStyle"), "modal");
    for (hg::Handle b : buttons(fig)) {
      const rt::Value p = hg::get(b, "Position");
      xs.insert(p[0]);
      ys.insert(p[1]);
      if (hg::get_string(b, "String") == "map10") x_of_10 = p[0];
    }
    EXPECT_EQ(buttons(fig).size(), 10u);
    // The click comes in a loop of its own, after the positions of all ten buttons have been
    // recorded.
    for (hg::Handle b : buttons(fig))
      if (hg::get_string(b, "String") == "map07") app.click(b);
  });
  // Ten labels at four per row need three rows. Rebalancing turns this into four rows of three
  // columns, filled 3 + 3 + 3 + 1, which the counts of xs and ys confirm.
  EXPECT_EQ(gn::choixmultiple("Pick a map", labels(10)), 7);
  EXPECT_EQ(xs.size(), 3u);
  EXPECT_EQ(ys.size(), 4u);
  EXPECT_DOUBLE_EQ(x_of_10, 8);  // the last row holds one button, on the left
  EXPECT_TRUE(figures().empty());
}

TEST_F(ChoiceDialog, HeightIsCheckedOnTheFirstGridBeforeTheRowsAreRebalanced) {
  // Buttons 19.67 pixels high under a heading of 16.67: three rows make a window 100.67
  // high, the rebalanced four 125.33. Ten labels, four per row at most.
  struct Case {
    double screen_h;
    double k;         // answer (the click picks "map07")
    std::size_t rows;  // rows shown
  };
  // Worked limits: 90 % of 130 is 117, above 100.67, and the rebalanced 125.33 still fits in the
  // full 130. For 125 the limit is 112.5, so three rows pass, but 125.33 exceeds 125. For 110 the
  // limit is 99, below 100.67.
  for (const Case& c : {Case{130, 7, 4},  // three rows fit in 90 %: rebalanced to four
                        Case{125, 7, 3},  // four rows would leave the screen: the three kept
                        Case{110, -2, 0}}) {  // not even three rows fit in 90 % of 110
    screen(250, c.screen_h);
    std::set<double> ys;
    // The refused case returns without waiting, so it gets no handler; ys stays empty and matches
    // the expected 0 rows.
    if (c.k > 0)
      app.whenWaiting([&] {
        const hg::Handle fig = figures().front();
        EXPECT_LE(hg::pixel_position(fig)[3], c.screen_h);
        for (hg::Handle b : buttons(fig)) {
          ys.insert(hg::get(b, "Position")[1]);
          if (hg::get_string(b, "String") == "map07") app.click(b);
        }
      });
    EXPECT_EQ(gn::choixmultiple("Pick a map", labels(10)), c.k) << c.screen_h;
    EXPECT_EQ(ys.size(), c.rows) << c.screen_h;
    EXPECT_TRUE(figures().empty());
  }
}

TEST_F(ChoiceDialog, NotEvenOneColumnFits) {
  screen(250, 1000);
  // At 8 pixels a character the first label is 320 pixels wide, more than the 225 that are 90 % of
  // the screen.
  EXPECT_EQ(gn::choixmultiple("Pick", rt::Value::cellstr({std::string(40, 'w'), "b"})), -2);
  EXPECT_TRUE(figures().empty());
}

TEST_F(ChoiceDialog, UnusableArgumentsAndTheOneEntryList) {
  // Each bad argument breaks one rule: `mixed` has a number among its texts, `column_colour` has a
  // column where a row is needed, and `short_list` has one colour for two labels.
  rt::Value mixed = labels(2);
  mixed.set_cell(1, rt::Value(3.0));
  rt::Value column_colour = rt::Value::cell(1, 2);
  column_colour.set_cell(0, rt::Value::row({1, 0, 0}));
  column_colour.set_cell(1, rt::Value::column({1, 0, 0}));
  rt::Value short_list = rt::Value::cell(1, 1);
  short_list.set_cell(0, rt::Value::row({1, 0, 0}));
  EXPECT_EQ(gn::choixmultiple("t", rt::Value("map01")), -1);
  EXPECT_EQ(gn::choixmultiple("t", mixed), -1);
  EXPECT_EQ(gn::choixmultiple("t", labels(2), column_colour), -1);
  EXPECT_EQ(gn::choixmultiple("t", labels(2), short_list), -1);
  // No handler is registered here, because a list of one is answered without opening a window to
  // wait on.
  EXPECT_EQ(gn::choixmultiple("t", labels(1)), 1);
  EXPECT_TRUE(figures().empty());
}

TEST_F(ChoiceDialog, ColoursAreClippedAndCloseOrKeyAnswersZero) {
  rt::Value colours = rt::Value::cell(1, 2);
  // The components beyond 0..1 are pulled to the nearest bound: 1.5 becomes 1, -0.2 becomes 0, and
  // 0.5 is kept.
  colours.set_cell(0, rt::Value::row({1.5, -0.2, 0.5}));
  colours.set_cell(1, rt::Value::row({0, 0, 1}));
  app.whenWaiting([&] {
    const hg::Handle fig = figures().front();
    for (hg::Handle b : buttons(fig)) {
      if (hg::get_string(b, "String") == "map01") {
        EXPECT_EQ(hg::get(b, "BackgroundColor"), rt::Value::row({1, 0, 0.5}));
      }
    }
    app.close(fig);
  });
  EXPECT_EQ(gn::choixmultiple("t", labels(2), colours), 0);
  app.whenWaiting([&] { app.key(figures().front(), 'a'); });
  EXPECT_EQ(gn::choixmultiple("t", labels(2)), 0);
  EXPECT_TRUE(figures().empty());
}

TEST_F(ChoiceDialog, WideHeadingSpreadsTheButtons) {
  screen(1000, 1000);
  app.whenWaiting([&] {
    const hg::Handle fig = figures().front();
    const double heading = 30 * 8;  // thirty characters
    EXPECT_DOUBLE_EQ(hg::pixel_position(fig)[2], heading + 16);
    std::vector<double> x;
    for (hg::Handle b : buttons(fig)) x.push_back(hg::get(b, "Position")[0]);
    // Sorted by left edge, so that the checks do not depend on the order in which findall lists
    // the buttons.
    std::sort(x.begin(), x.end());
    // The window is 256 wide and the two buttons take 90, which leaves 166 for three equal gaps of
    // 55.33. The second button therefore starts at 155.67.
    const double gap = (heading + 16 - 2 * 45) / 3;
    EXPECT_DOUBLE_EQ(x[0], gap);
    EXPECT_DOUBLE_EQ(x[1], 2 * gap + 45);
    app.close(fig);
  });
  gn::choixmultiple(std::string(30, 'h'), labels(2));
}

}  // namespace

namespace {

TEST_F(ChoiceDialog, FromACallbackItOpensOnThePointer) {
  screen(1920, 1080);
  const hg::Handle caller = hg::figure({{"Visible", "off"},
                                        {"Units", "pixels"},
                                        {"Position", rt::Value::row({600, 400, 300, 200})}});
  hg::Rect placed{};
  const hg::Handle menu_button =
      hg::uicontrol(caller, {{"Position", rt::Value::row({100, 100, 60, 20})},
                             {"Callback", hg::Callback(
                                              [&] {
                                                // The handler must be registered inside the callback
                                                // before choixmultiple blocks. It stores the
                                                // rectangle first, since the window cannot be
                                                // measured once it is closed.
                                                app.whenWaiting([&] {
                                                  placed = hg::pixel_position(figures().front());
                                                  app.close(figures().front());
                                                });
                                                gn::choixmultiple("Pick", labels(3));
                                              },
                                              "pick")}});
  // This one click runs the whole chain: callback, dialog, wait, handler and close. `placed` is
  // therefore filled when it returns, and its centre can be compared with the pointer.
  app.click(menu_button);
  const rt::Value p = hg::get(hg::kRoot, "PointerLocation");
  EXPECT_NEAR(placed[0] + placed[2] / 2, p[0], 1e-9);
  EXPECT_NEAR(placed[1] + placed[3] / 2, p[1], 1e-9);
}

}  // namespace
