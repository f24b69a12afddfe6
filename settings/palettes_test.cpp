// The colours dialog opened from the real main window, and its palette helpers.
#include "settings/palettes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "colormaps/colormaplibrary.hpp"
#include "commands/commands_testutil.hpp"
#include "platform/graphics/colormaps.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/hugefile_testutil.hpp"
#include "ui/filechoosers.hpp"

namespace {

// One row as a plain vector, to compare with the three numbers of a button's colour.
std::vector<double> rowof(const rt::Matrix& m, std::size_t r) {
  return {m(r, 0), m(r, 1), m(r, 2)};
}

// Checks the spreading at its ends and in between, and the two cases that are not interpolated:
// exactly 12 colours and a single one.
TEST(PaletteHelpers, KeyColoursSpreadToTwelve) {
  const rt::Matrix two{{0, 0, 0}, {1, 1, 1}};
  const rt::Matrix ramp = gn::palette12(two);
  ASSERT_EQ(ramp.rows, 12u);
  // Twelve colours have 11 gaps, so row k of a black to white ramp is k / 11.
  for (std::size_t k = 0; k < 12; ++k) EXPECT_NEAR(ramp(k, 1), k / 11.0, 1e-12) << k;
  // Three key colours: the middle one falls between buttons 6 and 7.
  const rt::Matrix three = gn::palette12(rt::Matrix{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}});
  // Two gaps of keys over 11 steps put row k at 2k / 11: row 5 lies at 10/11, just before the
  // middle key, and row 6 at 12/11, as far after it. Both are 10/11 red, and pure red itself is
  // never reached.
  EXPECT_NEAR(three(5, 0), 10.0 / 11, 1e-12);
  EXPECT_NEAR(three(6, 0), 10.0 / 11, 1e-12);
  const rt::Matrix twelve = hg::jet(12);
  // Compared for equality, not nearness: 12 colours must come back untouched.
  EXPECT_EQ(gn::palette12(twelve).data, twelve.data);
  EXPECT_TRUE(gn::palette12(rt::Matrix{{1, 0, 0}}).empty());
}

// Each case runs one rule of the reader: 0-255 values, 0-1 values, clamping at both ends, an
// incomplete triple, a word that ends the reading, and a text that starts with no number.
TEST(PaletteHelpers, RgbTextIsReadThreeByThree) {
  struct Case {
    const char* text;
    // Two colours, black then white, are thus listed as both reds, both greens, both blues: 0, 1,
    // 0, 1, 0, 1.
    std::vector<double> data;  // column-major
  };
  const Case cases[] = {
      {"0 0 0\n255 255 255\n", {0, 1, 0, 1, 0, 1}}, {"0 0 0 1 1 1", {0, 1, 0, 1, 0, 1}},
      {"-10 300 128", {0, 1, 128.0 / 255}},         {"0.5 0.5\n", {0.5, 0.5, 0}},
      {"0.2 0.4 0.6 red 1 1 1", {0.2, 0.4, 0.6}},   {"system('x')", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(gn::readrgbtext(c.text).data, c.data) << c.text;
}

// Opens the dialog through the main window's own command and reads the palettes back from the main
// window's keys, so the tests see what a user's click would store.
struct ColoursDialog : gn::testing::CommandsTest {
  hg::Handle dialog() const { return app.byTag("EditColors"); }
  rt::Matrix palette(const char* k) const { return rt::Matrix::from_value(key(k)); }
  // The entry of a context menu of the dialog bearing `tag`.
  hg::Handle entry(const char* tag) const {
    return hg::findall(dialog(), {{"Tag", rt::Value(tag)}}).at(0);
  }
  // The search lists the newest object first; reversed, index k is the k-th button from the left,
  // as in the dialog's code.
  std::vector<hg::Handle> row(const char* tag) const {
    std::vector<hg::Handle> b = hg::findall(dialog(), {{"Tag", rt::Value(tag)}});
    return {b.rbegin(), b.rend()};
  }
  // The dialog does not wait: the command returns with it open.
  void open() {
    run(item("editcolors"));
    // An ASSERT here ends only open() itself; the calling test goes on.
    ASSERT_EQ(hg::get_string(dialog(), "Name"), "Colors");
  }
};

// Follows one change all the way: from the button to the main window's key, back to the button
// colours, and to the modified mark.
TEST_F(ColoursDialog, ButtonsShowThePalettesAndFlipTwiceRestores) {
  open();
  const rt::Matrix user = palette("ColorMapColors");
  EXPECT_EQ(user.data, gn::initialpalette().data);
  const std::vector<hg::Handle> c = row("Ccolor");
  ASSERT_EQ(c.size(), 12u);
  // Before any click the buttons must already carry the stored colours, which shows that opening
  // the dialog paints them.
  EXPECT_EQ(hg::get(c[0], "BackgroundColor").to_doubles(), rowof(user, 0));
  EXPECT_EQ(hg::get(row("Wcolor")[4], "BackgroundColor").to_doubles(),
            rowof(palette("WindowsColors"), 4));
  app.click(c[3]);  // a user-palette button does nothing
  EXPECT_FALSE(modified());
  app.click(entry("flip"));
  // Reversal brings the former last row, 11, to the front, in the stored palette and on the first
  // button alike.
  EXPECT_EQ(rowof(palette("ColorMapColors"), 0), rowof(user, 11));
  EXPECT_EQ(hg::get(c[0], "BackgroundColor").to_doubles(), rowof(user, 11));
  EXPECT_TRUE(modified());
  app.click(entry("flip"));
  // Two flips cancel out exactly, since rows are only moved and no value is computed.
  EXPECT_EQ(palette("ColorMapColors").data, user.data);
  // Escape reaches the dialog itself, and the search from the root must then find no window with
  // its tag.
  app.key(dialog(), 27);
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("EditColors")}}).empty());
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

// Chooses entries of the standard menu and compares the stored palette with the colour map it
// comes from.
TEST_F(ColoursDialog, StandardMapsAndTheInitialPalette) {
  open();
  hg::choose(entry("hsv"));
  const rt::Matrix hsv = hg::hsv(12);
  // This map is stored reversed, so its first row is the last of the plain hsv map; jet below is
  // stored as it is.
  EXPECT_EQ(rowof(palette("ColorMapColors"), 0), rowof(hsv, 11));
  hg::choose(entry("jet"));
  EXPECT_EQ(palette("ColorMapColors").data, hg::jet(12).data);
  // Clears the modified mark, so that the next check shows the effect of the next choice alone.
  saved();
  hg::choose(entry("init"));
  EXPECT_EQ(palette("ColorMapColors").data, gn::initialpalette().data);
  EXPECT_TRUE(modified());
  saved();
  hg::choose(entry("init"));  // the same palette again is no change
  EXPECT_FALSE(modified());
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

// Covers the two paths that go through a chooser: a text file for the user palette and a picked
// colour for one Windows colour.
TEST_F(ColoursDialog, ImportAndWindowsColours) {
  const auto file = app.home() / "ramp.txt";
  std::ofstream(file) << "0 0 0\n255 255 255\n";
  open();
  std::string answer = "ramp.txt";
  // The hook holds `answer` by reference, so changing the string changes what the next chooser
  // returns; an empty one stands for a cancelled choice.
  gn::set_file_dialog_hooks(
      {[&](const rt::Value& filter, const std::string& title, const std::string&) {
         EXPECT_EQ(title, "Select text file with RGB values");
         EXPECT_NE(filter.str().find("*.txt"), std::string::npos);
         if (answer.empty()) return gn::FileChoice{};
         return gn::FileChoice{rt::Value(answer), rt::Value(app.home().string())};
       },
       {},
       {}});
  app.click(entry("import"));
  EXPECT_NEAR(palette("ColorMapColors")(11, 2), 1, 1e-12);
  // The two colours of the file are spread to 12, so the second row is 1/11 grey.
  EXPECT_NEAR(palette("ColorMapColors")(1, 2), 1.0 / 11, 1e-12);
  // A cancelled choice changes nothing.
  const rt::Matrix before = palette("ColorMapColors");
  answer.clear();
  app.click(entry("import"));
  answer = "missing.txt";  // a file that cannot be opened changes nothing either
  app.click(entry("import"));
  // The hook refers to local variables of this test, so it is taken out before they go.
  gn::set_file_dialog_hooks({});
  EXPECT_EQ(palette("ColorMapColors").data, before.data);

  const rt::Matrix w0 = palette("WindowsColors");
  // Queued as the answer of the colour chooser that the next click opens.
  app.services().colors.push_back(std::array<double, 3>{0.1, 0.2, 0.3});
  app.click(row("Wcolor")[4]);
  rt::Matrix w1 = palette("WindowsColors");
  EXPECT_EQ(rowof(w1, 4), (std::vector<double>{0.1, 0.2, 0.3}));
  // Puts the old fifth row back into the new matrix; if the two are then equal, no other row has
  // moved.
  for (std::size_t j = 0; j < 3; ++j) w1(4, j) = w0(4, j);
  EXPECT_EQ(w1.data, w0.data);  // only the 5th colour changed
  app.close(dialog());
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

// A text file of RGB values is read up to 16 MiB, far above any palette; a larger file is
// refused from its size before it is opened, silently, and the palette stays as it was.
TEST_F(ColoursDialog, AFileLargerThanAnyPaletteIsRefusedBeforeItIsOpened) {
  constexpr std::uintmax_t kLargest = std::uintmax_t(16) << 20;
  // The refused files start with other colours than the accepted one, so importing them by mistake
  // would show in the palette.
  const std::string ramp = "0 0 0\n255 255 255\n", red = "255 0 0\n128 0 0\n";
  // Past the colours, zeros (no disk is taken): the reading stops at the first of them.
  std::ofstream(app.home() / "largest.txt") << ramp;
  std::filesystem::resize_file(app.home() / "largest.txt", kLargest);
  std::ofstream(app.home() / "larger.txt") << red;
  // One byte above the bound, while the file before it is exactly at the bound: together they fix
  // where the refusal begins.
  std::filesystem::resize_file(app.home() / "larger.txt", kLargest + 1);
  const rt::testing::HugeFile huge(app.home() / "huge.txt", std::uintmax_t(64) << 30, red);
  open();
  std::string answer;
  gn::set_file_dialog_hooks(
      {[&](const rt::Value&, const std::string&, const std::string&) {
         return gn::FileChoice{rt::Value(answer), rt::Value(app.home().string())};
       },
       {},
       {}});
  answer = "largest.txt";
  app.click(entry("import"));
  const rt::Matrix read = palette("ColorMapColors");
  // The zeros after the colours must not count: the result equals that of the short text alone.
  EXPECT_EQ(read.data, gn::palette12(gn::readrgbtext(ramp)).data);
  for (const char* name : {"larger.txt", "huge.txt"}) {
    answer = name;
    app.click(entry("import"));
    EXPECT_EQ(palette("ColorMapColors").data, read.data) << name;
  }
  gn::set_file_dialog_hooks({});
  // An unchanged palette would not tell whether the file was opened and then dropped, so the file
  // itself is asked.
  EXPECT_FALSE(huge.opened());
  app.close(dialog());
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

}  // namespace

namespace {

// The database's colour maps, spread to 12 colours when the dialog opens.
TEST_F(ColoursDialog, DatabaseMapsGiveTheirTwelveColours) {
  const rt::Value maps = gn::loadcolormaps();
  // Without a map in the database the rest would check nothing, so the test stops here.
  ASSERT_TRUE(maps.is_struct() && !maps.field_names().empty());
  open();
  EXPECT_EQ(hg::get_string(app.byTag("ccolormap"), "Enable"), "on");
  const std::vector<hg::Handle> entries = hg::findall(dialog(), {{"Tag", rt::Value("CC")}});
  // Each map has its entry, even one that would give no palette.
  ASSERT_EQ(entries.size(), maps.field_names().size());
  const hg::Handle first = entries.back();  // made first
  const std::string name = hg::get_string(first, "Label");
  EXPECT_EQ(name, maps.field_names().front());
  const rt::Matrix keys = rt::Matrix::from_value(maps.field(name));  // 3 x n
  // The same change from 3 x n to n x 3 as the dialog makes, done here apart from it to have an
  // independent expected value.
  rt::Matrix rows(keys.cols, 3);
  for (std::size_t i = 0; i < keys.cols; ++i)
    for (std::size_t j = 0; j < 3; ++j) rows(i, j) = keys(j, i);
  hg::choose(first);
  EXPECT_EQ(palette("ColorMapColors").data, gn::palette12(rows).data);
  app.close(dialog());
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

}  // namespace
