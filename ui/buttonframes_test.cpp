/*
 * Checks the group and bar layouts against exact pixel rectangles in a headless application. The
 * fixture feeds a table of text sizes to the measuring code, so each expected number can be worked
 * out by hand from those sizes, the spacings 2 and 6, and the factors applied per control style.
 * Most tests measure or build a small grid written row by row and then read the positions back
 * from the controls.
 */
#include "ui/buttonframes.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

// Takes the cells as they read on screen and stores them by column. row_major must hold rows *
// cols entries; a nullptr becomes a default value, which the layout code reads as no control.
rt::Value grid(std::size_t rows, std::size_t cols, const std::vector<const char*>& row_major) {
  rt::Value v = rt::Value::cell(rows, cols);
  for (std::size_t j = 0; j < rows; ++j)
    for (std::size_t i = 0; i < cols; ++i) {
      const char* s = row_major[j * cols + i];
      v.set_cell(j + i * rows, s ? rt::Value(s) : rt::Value());
    }
  return v;
}

// Compares with a tolerance because widths such as 77 x 1.3 are not exact in floating point.
void expect_rect(hg::Handle h, const std::vector<double>& r) {
  const rt::Value p = hg::get(h, "Position");
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(p[i], r[i], 1e-9) << "element " << i;
}

struct ButtonFrames : ::testing::Test {
  hg::HeadlessApp app;
  gn::testing::TableMeasure measure;
  hg::Handle fig = 0;
  ButtonFrames() {
    // Stored with the blanks that the layout code puts around a title; without them the lookup
    // would be for another text.
    measure.add(" Names ", 30, 14);
    // The text buildgroupbuttons uses to find the title height. It has to be as high as the title,
    // 14, or the rows would not match the measured height.
    measure.add("bidon", 25, 14);
    measure.add("Name:", 40, 16);
    measure.add("OOOOOOO", 67.375, 16);  // an edit of seven characters then measures 77 x 16
  }
  void window(double width) {
    fig = hg::figure({{"Visible", "off"},
                      {"Units", "pixels"},
                      {"Position", rt::Value::row({1, 1, width, 300})}});
  }
  // Counts what is left in the window, to show that measuring deletes every control it made.
  std::size_t controls() const { return hg::allchild(fig).size(); }
};

TEST_F(ButtonFrames, GroupIsMeasuredThenBuiltCentred) {
  // Exactly the width the group will measure, so centring leaves the normal gap of 6 on both
  // sides.
  window(162.1);
  const rt::Value styles = grid(1, 2, {"text", "edit"});
  const rt::Value strings = grid(1, 2, {"Name:", "OOOOOOO"});
  const gn::FrameSize size = gn::measurebuttongroup(fig, "Names", styles, strings);
  EXPECT_NEAR(size.Ltot, 162.1, 1e-9);
  // Title 14, border 2, the edit's row of 20 and two gaps of 6.
  EXPECT_NEAR(size.Htot, 48, 1e-9);
  EXPECT_EQ(controls(), 0u);  // measuring leaves nothing behind

  const gn::GroupHandles g = gn::buildbuttongroup(fig, 0, size.Htot, "Names", styles, strings, 0);
  const hg::Handle text = g.hbut.at(0, 0), edit = g.hbut.at(0, 1);
  // The row's centre is at 18, so the text of height 16 starts at 10 and the edit of height 20 at
  // 8.
  expect_rect(text, {8, 10, 40, 16});
  EXPECT_EQ(hg::get_string(text, "HorizontalAlignment"), "right");
  // x is the text's 8 plus its width 40 and the gap 6.
  expect_rect(edit, {54, 8, 100.1, 20});
  EXPECT_EQ(hg::get(edit, "BackgroundColor"), rt::Value::row({1, 1, 1}));
  // 10 in from the frame's left edge at 2, with its top at the group's height: 48 - 14 = 34.
  expect_rect(g.htit, {12, 34, 30, 14});
  EXPECT_EQ(hg::get_string(g.htit, "FontAngle"), "italic");
  expect_rect(g.hfr, {2, 2, 158.1, 48 - 2 - 14.0 / 3});
}

TEST_F(ButtonFrames, BottomBarSharesTheFrameWidth) {
  measure.add("OK", 30, 20);
  measure.add("Cancel", 50, 20);
  measure.add("Apply", 40, 18);
  // Wider than the 155 the bar asks for, so the buttons have to stretch.
  window(200);
  const rt::Value texts = grid(1, 3, {"OK", "Cancel", "Apply"});
  const std::vector<rt::Value> m = gn::createbuttonframe(40, {rt::Value(fig), texts});
  // All buttons count as wide as "Cancel": 3 x 50 + 2 x 2 + 1.
  EXPECT_DOUBLE_EQ(m.at(0).scalar(), 155);
  EXPECT_DOUBLE_EQ(m.at(1).scalar(), 24);
  EXPECT_EQ(controls(), 0u);

  const std::vector<rt::Value> b = gn::createbuttonframe(41, {rt::Value(fig), texts});
  expect_rect(b.at(0).scalar(), {2, 2, 196, 21});
  // Starts 1 inside the frame at 2, then moves by the shared width (196 - 1) / 3 = 65.
  const double xs[] = {3, 68, 133};
  for (std::size_t i = 0; i < 3; ++i) {
    const hg::Handle h = b.at(1)[i];
    // "Apply" measures only 18 high but gets the common height of 20.
    expect_rect(h, {xs[i], 2, 65, 20});
    EXPECT_EQ(hg::get_string(h, "Tag"), hg::get_string(h, "String"));
  }
}

TEST_F(ButtonFrames, EmptyAndMergeCells) {
  measure.add("wide button", 100, 20);
  measure.add("a", 20, 16);
  measure.add("b", 30, 16);
  window(300);
  // A button merged over the next column (one column only), then texts below.
  const rt::Value styles = grid(2, 3, {"pushbutton", "merge", "merge", "text", "text", nullptr});
  const rt::Value strings = grid(2, 3, {"wide button", "", "", "a", "b", ""});
  // The negative last argument puts the grid against the left side, which makes the x checked at
  // the end independent of the window's width.
  const gn::GroupHandles g = gn::buildbuttongroup(fig, 0, 80, "Names", styles, strings, -1);
  // Merged and empty cells have no control of their own, so their places in the handle array stay
  // NaN.
  EXPECT_TRUE(std::isnan(g.hbut.at(0, 1)));
  EXPECT_TRUE(std::isnan(g.hbut.at(0, 2)));
  EXPECT_TRUE(std::isnan(g.hbut.at(1, 2)));
  const hg::Handle button = g.hbut.at(0, 0);
  // Column 1 is as wide as the button (110), column 2 holds "b" (30): 110 + 6 + 30.
  EXPECT_NEAR(hg::get(button, "Position")[2], 146, 1e-9);
  EXPECT_EQ(hg::get_string(button, "HorizontalAlignment"), "center");
  // Left-aligned grid: the first column starts at espaf + espab.
  EXPECT_NEAR(hg::get(button, "Position")[0], 8, 1e-9);
}

TEST_F(ButtonFrames, MarkedTextSpillsIntoTheEmptyCellOnItsRight) {
  measure.add("a long heading", 50, 16);
  measure.add("Name:", 40, 16);
  measure.add("OO", 24, 16);  // edit: 36 x 1.3 = 46.8 wide
  window(300);
  // The heading of 50 is wider than "Name:" at 40 but fits in 40 + 46.8, the condition for
  // spilling.
  const rt::Value strings = grid(2, 2, {"a long heading", "", "Name:", "OO"});
  const rt::Value styles = grid(2, 2, {"text\\2", nullptr, "text", "edit"});
  const gn::FrameSize size = gn::measurebuttongroup(fig, "Names", styles, strings);
  EXPECT_NEAR(size.Ltot, 4 + 40 + 46.8 + 18, 1e-9);  // the heading does not widen column 1
  const gn::GroupHandles g = gn::buildbuttongroup(fig, 0, size.Htot, "Names", styles, strings, 0);
  // The heading covers both columns but not the gap of 6 between them.
  EXPECT_NEAR(hg::get(g.hbut.at(0, 0), "Position")[2], 40 + 46.8, 1e-9);
  // In a one-row group the marker changes nothing.
  const rt::Value one = grid(1, 2, {"text\\2", nullptr});
  const gn::FrameSize single =
      gn::measurebuttongroup(fig, "Names", one, grid(1, 2, {"a long heading", ""}));
  // The heading keeps its 50, the empty column adds 0, and the three gaps still count: 18.
  EXPECT_NEAR(single.Ltot, 4 + 50 + 18, 1e-9);
}

TEST_F(ButtonFrames, FixedSizeButtonsAndRowHeights) {
  // The "x" in this text makes it a candidate for a "WxH" size; "tall" sets the row's height of
  // 30.
  measure.add("box", 30, 16);
  measure.add("tall", 20, 30);
  window(300);
  const rt::Value styles = grid(1, 3, {"pushbutton", "pushbutton", "text"});
  const rt::Value strings = grid(1, 3, {"16x12", "box", "tall"});
  const gn::GroupHandles g = gn::buildbuttongroup(fig, 0, 80, "Names", styles, strings, 1);
  const hg::Handle fixed = g.hbut.at(0, 0), box = g.hbut.at(0, 1), tall = g.hbut.at(0, 2);
  // The size is read from the string and the string is then cleared, so "16x12" never shows on the
  // button.
  EXPECT_EQ(hg::get_string(fixed, "String"), "");
  const rt::Value pf = hg::get(fixed, "Position");
  EXPECT_DOUBLE_EQ(pf[2], 16);
  EXPECT_DOUBLE_EQ(pf[3], 12);
  // "box" has an x but not two numbers: its text stays, 1.1 x its width, the row's height.
  EXPECT_EQ(hg::get_string(box, "String"), "box");
  EXPECT_NEAR(hg::get(box, "Position")[2], 33, 1e-9);
  EXPECT_DOUBLE_EQ(hg::get(box, "Position")[3], 30);
  // Right-aligned grid: the last column ends espab left of the frame's right edge.
  const rt::Value pt = hg::get(tall, "Position");
  // Frame border 2 and gap 6 are left free on the right: 292.
  EXPECT_NEAR(pt[0] + pt[2], 300 - 2 - 6, 1e-9);
}

TEST_F(ButtonFrames, ActionCodes) {
  window(200);
  const std::vector<rt::Value> sp = gn::createbuttonframe(-1);
  EXPECT_EQ(sp.at(0).scalar(), 2);
  EXPECT_EQ(sp.at(1).scalar(), 6);
  const rt::Value styles = grid(1, 2, {"text", "edit"});
  const rt::Value strings = grid(1, 2, {"Name:", "OOOOOOO"});
  // Code 7 is not a listed action, so it falls through to measuring a group and gives the same
  // width as the first test.
  const std::vector<rt::Value> m =
      gn::createbuttonframe(7, {rt::Value(fig), rt::Value("Names"), styles, strings});
  EXPECT_NEAR(m.at(0).scalar(), 162.1, 1e-9);
  // The run bar's texts have no entry in the size table, so only its shape and strings are
  // checked, not its positions.
  const std::vector<rt::Value> run = gn::createbuttonframe(21, {rt::Value(fig)});
  EXPECT_EQ(run.at(1).rows(), 2u);
  EXPECT_EQ(hg::get_string(run.at(1).at(1, 0), "String"), "run");
  // Building a group reads seven arguments; with two, the first missing one must raise.
  EXPECT_THROW(gn::createbuttonframe(1, {rt::Value(fig), rt::Value(0.0)}), rt::RuntimeError);
}

}  // namespace
