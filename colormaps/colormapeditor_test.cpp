/*
 * Checks the colour-map editor at two levels. The first tests call the free functions directly and
 * compare sampling, rounding, clamping and text formats with numbers worked out by hand. The rest
 * drive a real editor window through the Editor fixture: a test queues the answers to the dialogs
 * it expects, clicks a control, then reads the editor's app data, the calling window's map and the
 * database on disk. The answers have to be queued before the click, because the click does not
 * return until its dialogs are closed, and they are used in the order they were queued.
 */
#include "colormaps/colormapeditor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "colormaps/colormaplibrary.hpp"
#include "colormaps/colormaps_testutil.hpp"
#include "colormaps/colortables.hpp"
#include "config/dialoghooks.hpp"
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "platform/graphics/colormaps.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

using Strings = std::vector<std::string>;
using Numbers = std::vector<double>;
namespace fs = std::filesystem;

// A map whose row k (1-based) is k, k, k: what a sampling takes is read off directly.
rt::Matrix numbered(std::size_t m) {
  // Row numbers start at 1 as in the formula for the sampled rows, so expected values can be
  // written as row numbers without any shift.
  rt::Matrix M(m, 3);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t c = 0; c < 3; ++c) M(i, c) = static_cast<double>(i + 1);
  return M;
}

// Brings 0..1 values to the 0..255 scale and rounds them to six decimals, so that levels such as
// 191/255 compare exactly with 191 despite floating-point error. A value between two levels stays
// visible: 0.25 gives 63.75, not 64.
Numbers times255(const Numbers& v) {
  Numbers out;
  for (const double x : v) out.push_back(std::round(255 * x * 1e6) / 1e6);
  return out;
}

// Halves round up, which the odd counts show: with n = 3 the middle row is 1 + 255/2 = 128.5, so
// 129. With n = 5 the second is 1 + 255/4 = 64.75, so 65, and the fourth is 192.25, so 192.
TEST(Interpole, KeepsTheEndsAndTakesTheNearestRows) {
  struct Case {
    std::size_t n;
    Numbers rows;
  };
  const std::vector<Case> cases = {
      {2, {1, 256}},
      {3, {1, 129, 256}},
      {5, {1, 65, 129, 192, 256}},
      {8, {1, 37, 74, 110, 147, 183, 220, 256}},
      {9, {1, 33, 65, 97, 129, 160, 192, 224, 256}},
      {12, {1, 24, 47, 71, 94, 117, 140, 163, 186, 210, 233, 256}},
      {1, {1}},
  };
  for (const Case& c : cases) {
    const rt::Matrix s = gn::interpole(numbered(256), c.n);
    // Stops here on a wrong row count, since the column comparisons would then only repeat the
    // same failure.
    ASSERT_EQ(s.rows, c.n);
    EXPECT_EQ(s.col(0), c.rows) << c.n;
    EXPECT_EQ(s.col(2), c.rows) << c.n;
  }
  // More samples than rows repeats rows instead of blending them: the positions 1, 1.5, 2, 2.5, 3
  // round to 1, 2, 2, 3, 3. The 2.5 tells rounding halves up from rounding to even, which would
  // give 2.
  EXPECT_EQ(gn::interpole(numbered(3), 5).col(1), (Numbers{1, 2, 2, 3, 3}));
  // Both ends of the formula need a row to take, so asking for no rows and sampling an empty map
  // are errors rather than empty results.
  EXPECT_THROW(gn::interpole(numbered(4), 0), rt::RuntimeError);
  EXPECT_THROW(gn::interpole(rt::Matrix(0, 3), 3), rt::RuntimeError);
}

gn::KeyRows keys(const Numbers& r, const Numbers& g, const Numbers& b) {
  gn::KeyRows k;
  k.r = r;
  k.g = g;
  k.b = b;
  return k;
}

TEST(EditorMap, ContinuousDiscreteAndSeparateKinds) {
  // Two keys put the whole red curve on one line from 0 to 1, so row j of 256 has to be j/255.
  // Green and blue are constant and have no say in the check.
  const gn::KeyRows two = keys({0, 1}, {1, 1}, {0.5, 0.5});
  const rt::Matrix M = gn::editormap(two, false, 0);
  ASSERT_EQ(M.rows, 256u);
  for (std::size_t j = 0; j < 256; ++j) EXPECT_NEAR(M(j, 0), j / 255.0, 1e-12) << j;

  // The discrete map is made of rows of the continuous one.
  const gn::KeyRows nine = gn::keysof(gn::continuouscolormap(gn::testing::keycolours("Cold")), 9);
  // Both maps come from the same nine keys, so the discrete rows can be compared bit for bit with
  // rows of the continuous map; blended colours would fail the exact comparison.
  const rt::Matrix full = gn::editormap(nine, false, 0), eight = gn::editormap(nine, false, 8);
  ASSERT_EQ(eight.rows, 8u);
  // The same eight rows as in the n = 8 case of the sampling test, counted from 1, hence the "- 1"
  // when indexing.
  const std::vector<std::size_t> rows = {1, 37, 74, 110, 147, 183, 220, 256};
  for (std::size_t i = 0; i < 8; ++i)
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(eight(i, c), full(rows[i] - 1, c));

  // Separate colours are the keys themselves.
  const rt::Matrix S = gn::editormap(nine, true, 0);
  // One row per key, not 256: in this kind nothing is interpolated.
  ASSERT_EQ(S.rows, 9u);
  EXPECT_EQ(S.col(1), nine.g);
}

TEST(EditorMap, FewerKeysLieOnTheOldCurves) {
  // Nine keys stand at multiples of 1/8 and five at multiples of 1/4, so the new keys fall on old
  // keys 1, 3, 5, 7 and 9. The red zigzag is 0 at each of these, so its peaks vanish, while the
  // straight blue ramp is kept as it was.
  const gn::KeyRows nine = keys({0, 1, 0, 1, 0, 1, 0, 1, 0}, Numbers(9, 0.25),
                                {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1});
  const gn::KeyRows five = gn::resampled(nine, 5);
  EXPECT_EQ(five.r, (Numbers{0, 0, 0, 0, 0}));
  EXPECT_EQ(five.g, Numbers(5, 0.25));
  EXPECT_EQ(five.b, (Numbers{0, 0.25, 0.5, 0.75, 1}));
}

TEST(MenuOperations, SwapsFlipsFillsAndRamps) {
  const gn::KeyRows start = keys({0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}, {0.7, 0.8, 0.9});
  // Each want is built from start, so a component that an operation must not touch is checked
  // along with the one it changes. "BRG" names the new order: red takes the old blue, green the
  // old red, blue the old green.
  struct Case {
    std::string tag;
    gn::KeyRows want;
  };
  const std::vector<Case> cases = {
      {"RG", keys(start.g, start.r, start.b)},
      {"RB", keys(start.b, start.g, start.r)},
      {"GB", keys(start.r, start.b, start.g)},
      {"BRG", keys(start.b, start.r, start.g)},
      {"LR", keys({0.3, 0.2, 0.1}, {0.6, 0.5, 0.4}, {0.9, 0.8, 0.7})},
      {"RLR", keys({0.3, 0.2, 0.1}, start.g, start.b)},
      {"GTB", keys(start.r, {0.6, 0.5, 1 - 0.6}, start.b)},
      {"B0", keys(start.r, start.g, {0, 0, 0})},
      {"R255", keys({1, 1, 1}, start.g, start.b)},
      {"Glin+", keys(start.r, {0, 128 / 255.0, 1}, start.b)},
      {"Blin-", keys(start.r, start.g, {1, 128 / 255.0, 0})},
  };
  for (const Case& c : cases) {
    // Every case begins again from the start rows, so the table's order does not matter.
    gn::KeyRows k = start;
    ASSERT_TRUE(gn::menuoperation(c.tag, k)) << c.tag;
    EXPECT_EQ(k.r, c.want.r) << c.tag;
    // Green is compared with a tolerance because "GTB" computes 1 - value, where 1 - 0.6 need not
    // be the same double as 0.4. Red and blue are moved or set without such arithmetic and must
    // match exactly.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(k.g[i], c.want.g[i], 1e-12) << c.tag;
    EXPECT_EQ(k.b, c.want.b) << c.tag;
  }
  // Twice "Top <-> Bottom" and three times "RGB -> BRG" give the start back.
  gn::KeyRows k = start;
  // The flip 1 - v undoes itself and the rotation has a cycle of three, so the sequence as a whole
  // is the identity, up to rounding in the two flips.
  for (const char* tag : {"TB", "TB", "BRG", "BRG", "BRG"}) gn::menuoperation(tag, k);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(k.r[i], start.r[i], 1e-12);
  EXPECT_EQ(k.g.size(), 3u);
  // The dialog entries and unknown tags are not operations of their own.
  for (const char* tag : {"Rval", "Glin", "XY", ""}) EXPECT_FALSE(gn::menuoperation(tag, k)) << tag;
  // On two keys the rising ramp is 0 and 1.
  gn::KeyRows two = keys({0.5, 0.5}, {0, 0}, {0, 0});
  // Two keys are the shortest ramp with both ends. The formula divides by n - 1 = 1 and leaves no
  // inner key to round.
  gn::menuoperation("Rlin+", two);
  EXPECT_EQ(two.r, (Numbers{0, 1}));
}

TEST(Ramp, RoundsHalvesAwayFromZero) {
  // The unrounded steps are 255, 191.25, 127.5, 63.75 and 0. The 127.5 becomes 128, and the same
  // happens on the way up, so a falling ramp is the mirror of a rising one here.
  EXPECT_EQ(times255(gn::ramp(255, 0, 5)), (Numbers{255, 191, 128, 64, 0}));
  EXPECT_EQ(times255(gn::ramp(0, 255, 2)), (Numbers{0, 255}));
  EXPECT_EQ(times255(gn::ramp(10, 10, 3)), (Numbers{10, 10, 10}));
}

TEST(Snapping, NearestLevelLowerAtHalfAndClamped) {
  // 0.5 * 255 is 127.5, halfway between two levels, and goes down to 127. This differs from the
  // read-outs and the exported text, where 0.5 shows as 128. The pairs around 127.5 show that the
  // tie alone goes down, and 1.2 and -0.3 are clamped to the ends.
  const std::vector<std::pair<double, double>> cases = {{0.5, 127},
                                                        {128.0 / 255, 128},
                                                        {127.51 / 255, 128},
                                                        {127.49 / 255, 127},
                                                        {1.2, 255},
                                                        {-0.3, 0},
                                                        {0, 0},
                                                        {1, 255}};
  for (const auto& [y, level] : cases) EXPECT_DOUBLE_EQ(gn::snaplevel(y) * 255, level) << y;
}

TEST(Strip, CellsAndReadouts) {
  // A position on a border belongs to the cell on its left: 1/3 of three cells gives 1, while 0.34
  // * 3 = 1.02 gives 2. Position 0 still gives cell 1, and positions outside 0..1 give the first
  // or last cell, so a result can be used as a row number.
  const std::vector<std::tuple<double, std::size_t, std::size_t>> cells = {
      {0, 3, 1},    {0.5, 3, 2},  {1, 3, 3},    {1.0 / 3, 3, 1},
      {0.34, 3, 2}, {-1, 256, 1}, {2, 256, 256}};
  for (const auto& [x, m, k] : cells) EXPECT_EQ(gn::stripcell(x, m), k) << x << " of " << m;
  EXPECT_EQ(gn::rgbreadout(1, 0, 0), "RGB: 255   0   0");
  // Hue, saturation and value are all shown on a 0..255 scale, so full saturation reads 255 rather
  // than 100 and red has hue 0.
  EXPECT_EQ(gn::hsvreadout(1, 0, 0), "HSV:   0 255 255");
  EXPECT_EQ(gn::rgbreadout(0.5, 0, 1), "RGB: 128   0 255");
}

TEST(ExportText, ThreeRightAlignedFieldsTrailingSpaceAndCrLf) {
  // 0.5 * 255 = 127.5 is written as 128 and 0.02 * 255 = 5.1 as 5. Each number is padded to three
  // places, which gives rows of equal length, and the last row ends with CR LF as well.
  EXPECT_EQ(gn::colormaptext(rt::Matrix({{1, 0.5, 0}, {0, 0, 0.02}})),
            "255 128   0 \r\n  0   0   5 \r\n");
  EXPECT_EQ(gn::colormaptext(rt::Matrix(0, 3)), "");
}

TEST(GetPath, IconAndConfigFoldersOnly) {
  // An unknown parameter gives an empty text instead of an error. The two folders that are known
  // need an installation and are checked with the editor fixture further down.
  EXPECT_EQ(gn::GetPathCCM("Other", "GNOMARA"), "");
}

// The editor as a user drives it, opened from a view window.
struct Editor : gn::testing::ColourTest {
  // Filled by errorbox(), or by an error-dialog hook in the tests that replace the box, so a test
  // can check both the number of messages and their words.
  std::vector<std::string> boxes;  // the error boxes' texts, in order

  static hg::Handle tag(hg::Handle fig, const char* t) {
    // at(0) throws when no object has the tag, so a missing control fails the test at once. The
    // search is limited to one window because two editors carry the same tags.
    return hg::findall(fig, {{"Tag", rt::Value(t)}}).at(0);
  }
  static rt::Matrix map(hg::Handle fig) { return rt::Matrix::from_value(hg::get(fig, "Colormap")); }
  // Markers of one component from the low end to the high end.
  static Numbers values(hg::Handle ed, const char* t) {
    // The order in which the search returns the markers is not relied on; sorting by XData puts
    // element i at key i + 1.
    std::vector<hg::Handle> m = hg::findall(ed, {{"Tag", rt::Value(t)}});
    std::sort(m.begin(), m.end(), [](hg::Handle a, hg::Handle b) {
      return hg::get(a, "XData")[0] < hg::get(b, "XData")[0];
    });
    Numbers v;
    for (const hg::Handle h : m) v.push_back(std::round(255 * hg::get(h, "YData")[0] * 1e6) / 1e6);
    return v;
  }
  void slide(hg::Handle ed, const char* t, double v) {
    // The value is set before the click, so the callback that the click fires finds the slider at
    // its new position.
    hg::set(tag(ed, t), "Value", v);
    app.click(tag(ed, t));
  }
  // Answers the next wait: the button whose text is `text` in the newest window.
  void choose(const std::string& text) {
    // The text is captured by value because the answer runs later, inside a click made after this
    // function has returned.
    app.whenWaiting([this, text] {
      for (const hg::Handle h : hg::findall(hg::kRoot, {{"Style", rt::Value("pushbutton")}}))
        if (hg::get_string(h, "String") == text) {
          app.click(h);
          return;
        }
      // Reached when no open window has such a button, which names the wrong answer in the test's
      // output.
      ADD_FAILURE() << "no button " << text;
    });
  }
  void type(const Strings& answers) {
    // Fills Edit1, Edit2 and so on in the order of the answers, then presses OK. With two answers,
    // as for a ramp, Edit1 is the first value and Edit2 the last.
    app.whenWaiting([this, answers] {
      for (std::size_t i = 0; i < answers.size(); ++i)
        hg::set(app.byTag("Edit" + std::to_string(i + 1)), "String", answers[i]);
      app.click(app.byTag("OK"));
    });
  }
  void errorbox() {
    app.whenWaiting([this] {
      // The message may be a cell with one entry per line or a single text. The lines are joined
      // with single spaces, so tests that compare a whole message pass the expected one through
      // asboxed first.
      const rt::Value s = hg::get(app.byTag("MessageBox"), "String");
      std::string all;
      for (const std::string& line : s.is_cell() ? s.cellstr_items() : Strings{s.str()})
        all += (all.empty() ? "" : " ") + line;
      boxes.push_back(all);
      app.click(app.byTag("OKButton"));
    });
  }
};

TEST_F(Editor, OpeningLeavesTheCallingWindowAsItWas) {
  const hg::Handle view = viewwindow();
  // Gives the figure the same map as the window's stored ColorMap, so the nine keys expected below
  // can be computed from the stored map.
  hg::set(view, "Colormap", rt::Matrix::from_value(hg::getappdata(view, "ColorMap")).to_value());
  // Taken before the editor opens: the figure's map, the stored map and the bar settings are
  // separate places, and opening must leave each of them alone even though "apply" starts ticked.
  const rt::Value figmap = hg::get(view, "Colormap"), colormap = hg::getappdata(view, "ColorMap"),
                  bar = hg::getappdata(view, "ColorBarProperties");
  const hg::Handle ed = gn::initCCM(view);
  ASSERT_TRUE(hg::ishandle(ed));
  EXPECT_EQ(hg::get_string(ed, "Name"), "Create colormaps");
  EXPECT_EQ(hg::get_string(ed, "Visible"), "on");
  EXPECT_EQ(hg::get(view, "Colormap"), figmap);
  EXPECT_EQ(hg::getappdata(view, "ColorMap"), colormap);
  EXPECT_EQ(hg::getappdata(view, "ColorBarProperties"), bar);

  // The editor's state at opening from a 256-colour window.
  EXPECT_EQ(hg::getappdata(ed, "discrete"), rt::Value(0.0));
  EXPECT_EQ(hg::getappdata(ed, "apply"), rt::Value(1.0));
  EXPECT_EQ(hg::get_double(tag(ed, "apply"), "Value"), 1);
  EXPECT_EQ(hg::get_double(tag(ed, "colorS"), "Value"), 8);
  EXPECT_EQ(hg::get_string(tag(ed, "colorS"), "Enable"), "off");
  EXPECT_EQ(hg::get_string(tag(ed, "controlT"), "String"), "9 points");
  EXPECT_EQ(
      hg::get_string(hg::findall(tag(ed, "ToolBar"), {{"Type", rt::Value("uipushtool")}}).front(),
                     "TooltipString"),
      "Use current color map");
  // Nine keys sample rows 1, 33, 65, 97, 129 and so on of 256. The check further down takes the
  // fifth key, row 129, of the blue column.
  const rt::Matrix keys9 = gn::interpole(rt::Matrix::from_value(colormap), 9);
  EXPECT_EQ(map(ed).rows, 256u);
  EXPECT_EQ(values(ed, "redpoint").size(), 9u);
  EXPECT_NEAR(hg::get(tag(ed, "blueline"), "YData")[4], keys9(4, 2), 1e-12);

  // The first edit applies the map, bar settings included.
  app.click(tag(ed, "TB"));
  // The figure's map and the stored map both equal the editor's after one edit, and ColorBarMatch
  // goes to 0 because this map is continuous.
  EXPECT_EQ(hg::get(view, "Colormap"), hg::get(ed, "Colormap"));
  EXPECT_EQ(hg::getappdata(view, "ColorMap"), hg::get(ed, "Colormap"));
  EXPECT_EQ(setting(view, "ColorBarMatch"), rt::Value(0.0));
}

TEST_F(Editor, OpeningFromASmallMapStartsDiscrete) {
  struct Case {
    std::size_t rows;
    double discrete;
  };
  // The sizes sit on the limits of the rule: 20 colours still open as discrete, 21 open as
  // continuous, and a map of one colour is not treated as discrete either.
  for (const Case& c : std::vector<Case>{{12, 12}, {20, 20}, {21, 0}, {1, 0}, {256, 0}}) {
    const hg::Handle view = viewwindow();
    hg::set(view, "Colormap", hg::jet(c.rows).to_value());
    const hg::Handle ed = gn::initCCM(view);
    EXPECT_EQ(hg::getappdata(ed, "discrete"), rt::Value(c.discrete)) << c.rows;
    // The tick box, the slider and the "discrete" app data must agree; a size of 0 in the app data
    // stands for continuous.
    EXPECT_EQ(hg::get_double(tag(ed, "discrete"), "Value"), c.discrete ? 1 : 0) << c.rows;
    EXPECT_EQ(map(ed).rows, c.discrete ? c.rows : 256u) << c.rows;
    if (c.discrete) {
      EXPECT_EQ(hg::get_double(tag(ed, "colorS"), "Value"), c.discrete);
      EXPECT_EQ(hg::get_string(tag(ed, "colorS"), "Enable"), "on");
      EXPECT_EQ(hg::get_string(tag(ed, "colorT"), "String"), std::to_string(c.rows) + " colors");
    }
    // Still nothing handed to the window.
    EXPECT_EQ(map(view).rows, c.rows);
    hg::delete_object(ed);
    hg::delete_object(view);
  }
}

TEST_F(Editor, ExportOfBlue2redAsEightColoursAndContinuous) {
  const hg::Handle view = viewwindow();
  const hg::Handle ed = gn::initCCM(view);
  // Queued before the click on "load", which does not return until the list of maps has been
  // answered.
  choose("Blue2red");
  app.click(tag(ed, "load"));
  app.click(tag(ed, "discrete"));
  slide(ed, "colorS", 8);
  EXPECT_EQ(hg::get_string(tag(ed, "colorT"), "String"), "8 colors");
  // The database cannot be read: the export does not need it.
  fs::remove(gn::getpathtext("DBFile"));
  const fs::path dir = app.home();
  // Queues the answer of the next save dialog. The name has no extension, and the file read back
  // below is blue2red.txt.
  app.services().files.push_back({(dir / "blue2red").string()});
  app.click(tag(ed, "export"));
  std::ifstream in(dir / "blue2red.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // These are rows 1, 37, 74, 110, 147, 183, 220 and 256 of the continuous map; "0 107 255", for
  // example, is row 37.
  EXPECT_EQ(text.str(),
            "  0   0 255 \r\n  0 107 255 \r\n  0 153 250 \r\n 39 210 177 \r\n"
            "187 255  39 \r\n255 198   0 \r\n255 110   0 \r\n255   0   0 \r\n");
  // The folder of the last export is kept with a trailing slash. An export that fails leaves it
  // unchanged, as the next test checks.
  EXPECT_EQ(hg::getappdata(ed, "OUTDirectory").str(), dir.string() + "/");
  // The applied discrete map: its colours and one label more.
  EXPECT_EQ(map(view).rows, 8u);
  EXPECT_EQ(setting(view, "ColorBarMatch"), rt::Value(1.0));
  // Eight colours have nine borders, counting both ends, hence nine labels.
  EXPECT_EQ(setting(view, "ColorBarLabels"), rt::Value(9.0));
  // The figure shows eight colours, but the window's stored map still has 256 rows. Code that
  // needs the number of colours shown must not take it from the stored map.
  EXPECT_EQ(rt::Matrix::from_value(hg::getappdata(view, "ColorMap")).rows, 256u);

  // Continuous: 256 lines; another extension gets ".txt" after it in the save dialog.
  app.click(tag(ed, "discrete"));
  app.services().files.push_back({(dir / "map.csv").string()});
  app.click(tag(ed, "export"));
  EXPECT_FALSE(fs::exists(dir / "map.csv"));
  std::ifstream csv(dir / "map.csv.txt", std::ios::binary);
  std::string line;
  std::size_t lines = 0;
  while (std::getline(csv, line)) {
    ++lines;
    // Three fields of three characters, each followed by a space, make 12, and the CR makes 13;
    // getline has already removed the LF.
    EXPECT_EQ(line.size(), 13u);
    EXPECT_EQ(line.back(), '\r');
  }
  EXPECT_EQ(lines, 256u);
  EXPECT_EQ(setting(view, "ColorBarMatch"), rt::Value(0.0));
  // Going back to continuous switches ColorBarMatch off but leaves the number of labels where the
  // discrete map put it.
  EXPECT_EQ(setting(view, "ColorBarLabels"), rt::Value(9.0));
}

TEST_F(Editor, AnExportThatCannotBeWrittenSaysSo) {
  const hg::Handle ed = gn::initCCM(viewwindow());
  // The folder "missing" is not created, so the file cannot be opened for writing.
  const fs::path file = app.home() / "missing" / "map.txt";
  app.services().files.push_back({file.string()});
  const rt::Value before = hg::getappdata(ed, "OUTDirectory");
  errorbox();
  app.click(tag(ed, "export"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], gn::testing::asboxed("Unable to open file " + file.string() + "."));
  EXPECT_EQ(hg::getappdata(ed, "OUTDirectory"), before);
}

TEST_F(Editor, ImportingGrayGivesNineEvenKeys) {
  const hg::Handle ed = gn::initCCM(viewwindow());
  // Moves away from nine points first, so that the nine found after the import come from the
  // import and not from the state at opening.
  slide(ed, "controlS", 4);
  EXPECT_EQ(values(ed, "redpoint").size(), 4u);
  choose("gray");
  app.click(tag(ed, "import"));
  // Rows 1, 33, 65, 97, 129, 160, 192, 224 and 256 of a 256-row gray, where row k has level k - 1.
  // This explains the step of 31 between 128 and 159, where the others are 32.
  const Numbers want = {0, 32, 64, 96, 128, 159, 191, 223, 255};
  EXPECT_EQ(values(ed, "redpoint"), want);
  EXPECT_EQ(values(ed, "greenpoint"), want);
  EXPECT_EQ(values(ed, "bluepoint"), want);
  EXPECT_EQ(hg::getappdata(ed, "nP"), rt::Value(9.0));
  EXPECT_EQ(hg::get_string(tag(ed, "controlT"), "String"), "9 points");
}

TEST_F(Editor, ConstantAndRampDialogs) {
  const hg::Handle ed = gn::initCCM(viewwindow());
  slide(ed, "controlS", 5);
  struct Case {
    const char* tag;
    Strings typed;
    const char* component;
    Numbers want;  // empty: unchanged
  };
  // Typed numbers are clamped to 0..255 before use: -40 and 300 give the ramp 0 to 255, with 63.75
  // shown as 64. Fractions are rounded, 127.6 to 128. Text that is no number, or an infinite end
  // value, leaves the component as it was.
  const std::vector<Case> cases = {
      {"Rlin", {"255", "0"}, "redpoint", {255, 191, 128, 64, 0}},
      {"Glin", {"-40", "300"}, "greenpoint", {0, 64, 128, 191, 255}},
      {"Rval", {"300"}, "redpoint", Numbers(5, 255)},
      {"Rval", {"-20"}, "redpoint", Numbers(5, 0)},
      {"Bval", {"127.6"}, "bluepoint", Numbers(5, 128)},
      {"Bval", {"abc"}, "bluepoint", {}},
      {"Blin", {"10", "Inf"}, "bluepoint", {}},
  };
  for (const Case& c : cases) {
    // Read again for each case, because the cases run on one editor and each starts from what the
    // previous one left.
    const Numbers before = values(ed, c.component);
    type(c.typed);
    app.click(tag(ed, c.tag));
    EXPECT_EQ(values(ed, c.component), c.want.empty() ? before : c.want) << c.tag;
  }
}

TEST_F(Editor, StripReadOutOverPureRed) {
  const hg::Handle ed = gn::initCCM(viewwindow());
  app.click(tag(ed, "separate"));
  // "separate" shows the nine keys themselves, so the curves between the markers have no meaning
  // and their lines are hidden.
  EXPECT_EQ(map(ed).rows, 9u);
  EXPECT_EQ(hg::get_string(tag(ed, "redline"), "Visible"), "off");
  const hg::Handle strip = tag(ed, "axes2");
  // The release point 0.995 lies in the last of nine cells, as 0.995 * 9 = 8.955 rounds up to 9.
  app.drag(strip, {{{0.5, 0.5, 0}}, {{0.995, 0.5, 0}}}, hg::Button::Left);
  // Blue2red ends on pure red.
  EXPECT_EQ(hg::get_string(tag(ed, "indicateurRGB"), "String"), "RGB: 255   0   0");
  EXPECT_EQ(hg::get_string(tag(ed, "indicateurHSV"), "String"), "HSV:   0 255 255");
  // Releasing the button hides the read-out but keeps its text, which is why the text can still be
  // checked after the drag.
  EXPECT_EQ(hg::get_string(tag(ed, "indicateurRGB"), "Visible"), "off");  // released
}

TEST_F(Editor, DraggingAPointAboveTheAreaAndTheFrontComponent) {
  const hg::Handle view = viewwindow();
  const hg::Handle ed = gn::initCCM(view);
  const hg::Handle ax = tag(ed, "axes1");
  std::vector<hg::Handle> reds = hg::findall(ed, {{"Tag", rt::Value("redpoint")}});
  std::sort(reds.begin(), reds.end(), [](hg::Handle a, hg::Handle b) {
    return hg::get(a, "XData")[0] < hg::get(b, "XData")[0];
  });
  // Takes the middle red marker's own position, since the press has to land on the marker for a
  // drag to start.
  const double x = hg::get(reds[4], "XData")[0], y = hg::get(reds[4], "YData")[0];
  std::string during;
  app.post([] {});
  app.drag(ax, {{{x, y, 3}}, {{x, 1.04, 3}}, {{x, 1.04, 3}}});
  // A pointer at 1.04 is above the top of the value range and is clamped to 1, which is level 255.
  EXPECT_EQ(values(ed, "redpoint")[4], 255);
  EXPECT_EQ(hg::getappdata(ed, "frontcolor"), rt::Value("r"));
  EXPECT_EQ(hg::get_string(tag(ed, "indicateur"), "String"), "R:255");
  EXPECT_EQ(hg::get_string(ed, "Pointer"), "arrow");
  EXPECT_EQ(hg::get(view, "Colormap"), hg::get(ed, "Colormap"));
  // A right press on a point starts no drag.
  app.drag(ax, {{{x, 1, 3}}, {{x, 0.5, 3}}}, hg::Button::Right);
  EXPECT_EQ(values(ed, "redpoint")[4], 255);
  EXPECT_EQ(hg::getappdata(ed, "frontcolor"), rt::Value("r"));
  // A background click raises the next component.
  app.clickAt(ax, 0.3, 0.93, 0);
  EXPECT_EQ(hg::getappdata(ed, "frontcolor"), rt::Value("g"));

  // With the calling window gone a drag only changes the editor.
  hg::delete_object(view);
  const double x2 = hg::get(reds[1], "XData")[0];
  // Makes sure that the marker is at the bottom, because the next drag presses at height 0.
  EXPECT_EQ(values(ed, "redpoint")[1], 0);
  app.drag(ax, {{{x2, 0, 3}}, {{x2, 1.04, 3}}});
  EXPECT_EQ(values(ed, "redpoint")[1], 255);
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(Editor, ApplyOffThenUseCurrentMapAndTwoEditors) {
  const hg::Handle a = viewwindow(), b = viewwindow();
  // Both editors stay open for the whole test, so a callback that acted on the wrong one would
  // show in the other window's map.
  const hg::Handle ea = gn::initCCM(a), eb = gn::initCCM(b);
  const rt::Value bmap = hg::getappdata(b, "ColorMap");
  app.click(tag(ea, "apply"));
  EXPECT_EQ(hg::getappdata(ea, "apply"), rt::Value(0.0));
  const rt::Value amap = hg::getappdata(a, "ColorMap");
  // Changes the editor's own map while "apply" is off: window a must keep its map until "refresh"
  // hands the new one over, and window b must not change in either step.
  app.click(tag(ea, "RG"));
  EXPECT_EQ(hg::getappdata(a, "ColorMap"), amap);
  app.click(tag(ea, "refresh"));
  EXPECT_EQ(hg::getappdata(a, "ColorMap"), hg::get(ea, "Colormap"));
  EXPECT_EQ(hg::getappdata(b, "ColorMap"), bmap);
  app.click(tag(eb, "R0"));
  // "R0" in the second editor clears red in window b; the next check makes sure that window a did
  // not get the same change.
  EXPECT_EQ(rt::Matrix::from_value(hg::getappdata(b, "ColorMap")).col(0), Numbers(256, 0));
  EXPECT_NE(rt::Matrix::from_value(hg::getappdata(a, "ColorMap")).col(0), Numbers(256, 0));
}

TEST_F(Editor, SaveChecksTheNameAsksBeforeReplacingAndDeleteRemoves) {
  const hg::Handle ed = gn::initCCM(viewwindow());
  slide(ed, "controlS", 4);
  // A bad name is refused with a box and offered again; cancel leaves the library alone.
  type({"2 bad"});
  errorbox();
  app.whenWaiting([&] {
    EXPECT_EQ(hg::get_string(app.byTag("Edit1"), "String"), "2 bad");
    app.click(app.byTag("Cancel"));
  });
  const rt::Value before = gn::loadcolormaps();
  app.click(tag(ed, "save"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Invalid colormap name"), std::string::npos);
  EXPECT_EQ(gn::loadcolormaps(), before);

  // An existing name: "No" asks again with an empty field, then "Yes" replaces in place.
  type({"Cold"});
  // Answers the question about replacing the existing map. After "No" the name field comes back
  // empty, unlike after a bad name, where the typed text is offered again.
  choose("No");
  app.whenWaiting([&] {
    EXPECT_EQ(hg::get_string(app.byTag("Edit1"), "String"), "");
    hg::set(app.byTag("Edit1"), "String", "Cold");
    app.click(app.byTag("OK"));
  });
  choose("Yes");
  app.click(tag(ed, "save"));
  const rt::Value after = gn::loadcolormaps();
  // The list of names is the same and in the same order, so replacing a map does not move it to
  // the end of the library.
  EXPECT_EQ(after.field_names(), before.field_names());
  // The library keeps a map with one column per key colour, so the four points of this editor make
  // four columns.
  EXPECT_EQ(rt::Matrix::from_value(after.field("Cold")).cols, 4u);

  // Loading a map of 4 keys into an editor of 9 leaves 4.
  slide(ed, "controlS", 9);
  choose("Cold");
  app.click(tag(ed, "load"));
  EXPECT_EQ(hg::getappdata(ed, "nP"), rt::Value(4.0));

  // Deleting.
  choose("Cold");
  choose("Yes");
  app.click(tag(ed, "delete"));
  EXPECT_FALSE(gn::loadcolormaps().has_field("Cold"));
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

TEST_F(Editor, LoadOffersOnlyTheMapsOfKeyColoursOfTheLibrary) {
  ASSERT_EQ(gn::savecolormaps(gn::testing::HostileLibrary().maps), 0);
  const hg::Handle ed = gn::initCCM(viewwindow());
  Strings offered;
  app.whenWaiting([&] {
    // The names are collected before the click, because choosing a map closes the list.
    for (const hg::Handle h : hg::findall(hg::kRoot, {{"Style", rt::Value("pushbutton")}}))
      offered.push_back(hg::get_string(h, "String"));
    for (const hg::Handle h : hg::findall(hg::kRoot, {{"Style", rt::Value("pushbutton")}}))
      if (hg::get_string(h, "String") == "Widest") app.click(h);
  });
  ::testing::internal::CaptureStdout();
  app.click(tag(ed, "load"));
  ::testing::internal::GetCapturedStdout();
  for (const std::string& name : gn::testing::HostileLibrary().bad)
    EXPECT_EQ(std::count(offered.begin(), offered.end(), name), 0) << name;
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "Cold"), 1);
  // The widest map a library holds fills the editor, a marker per key and component.
  EXPECT_EQ(hg::getappdata(ed, "nP"), rt::Value(static_cast<double>(gn::kMaxKeyColours)));
  // 63.75 is 0.25 * 255, which is not a whole level: loading keeps the library's values as they
  // are and does not snap them as a drag does.
  EXPECT_EQ(values(ed, "redpoint"), Numbers(gn::kMaxKeyColours, 63.75));
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

TEST_F(Editor, TheLastMapCanBeDeletedAndFoldersAreTheInstallations) {
  const hg::Handle ed = gn::initCCM(viewwindow());
  rt::Value one = rt::Value::structure();
  // Three rows for the components and two columns for the keys, the layout in which the library
  // keeps its maps.
  one.set_field("Only", rt::Matrix({{0, 1}, {0, 1}, {0, 1}}).to_value());
  ASSERT_EQ(gn::savecolormaps(one), 0);
  choose("Yes");  // a list of one map needs no choice
  app.click(tag(ed, "delete"));
  const rt::Value left = gn::loadcolormaps();
  EXPECT_TRUE(left.is_struct());
  // An empty library is still a structure, just without fields, so it stays readable after its
  // last map is gone.
  EXPECT_TRUE(left.field_names().empty());
  EXPECT_EQ(gn::GetPathCCM("IconDir", "GNOMARA"), gn::getpathtext("IconDir"));
  EXPECT_EQ(gn::GetPathCCM("ConfigDir", "GNOMARA"), gn::getpathtext("ConfigDir"));
  EXPECT_FALSE(gn::GetPathCCM("IconDir", "GNOMARA").empty());
}

TEST_F(Editor, WithoutTheIconLibraryNoEditorIsLeft) {
  const hg::Handle view = viewwindow();
  const rt::Value before = hg::getappdata(view, "ColorMap");
  env.set("GNOMARA", app.home().string());
  errorbox();
  // NaN is not equal to itself, so the result has to be tested with isnan.
  EXPECT_TRUE(std::isnan(gn::initCCM(view)));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Icon Library"), std::string::npos);
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("ccolormap")}}).empty());
  EXPECT_EQ(hg::getappdata(view, "ColorMap"), before);
}

// The database changed by another program while the name dialog waits, so that the save
// cannot be written: the editor's box says why, the dialog does not come back and the file
// stays as it was.
TEST_F(Editor, AFailedSaveSaysWhy) {
  const hg::Handle ed = gn::initCCM(viewwindow());
  const std::string db = gn::getpathtext("DBFile");
  const std::string kept = db + ".kept";
  const rt::testing::SaveLockWait wait(0.1);
  // Held from a case's make until its undo, so the lock is there for the whole of the editor's
  // attempt to save.
  std::optional<rt::sys::SaveLock> other;  // another program's save, at that moment
  using Case = rt::testing::SaveFault;
  const std::vector<Case> cases = {
      {"without its towns",
       [&] {
         // The copy kept aside is what undo moves back, so each case starts from the original
         // database.
         fs::copy_file(db, kept);
         rt::matfile::save(db, {{"ColorMaps", gn::loadcolormaps()}, {"Version", rt::Value(2601)}});
       },
       [&] { fs::rename(kept, db); }, "it holds no towns)"},
      {"damaged",
       [&] {
         fs::copy_file(db, kept);
         std::ofstream(db) << "damaged";
       },
       [&] { fs::rename(kept, db); }, "it is damaged or no MAT-file ("},
      {"emptied",
       [&] {
         fs::copy_file(db, kept);
         std::ofstream{db};
       },
       [&] { fs::rename(kept, db); }, "it is damaged or no MAT-file ("},
      {"missing", [&] { fs::rename(db, kept); }, [&] { fs::rename(kept, db); }, "it is missing)"},
      {"marked read-only", [&] { fs::permissions(db, fs::perms(0444)); },
       [&] {
         // The refused save must not have changed the file's permissions either; they are checked
         // before undo makes the file writable again.
         EXPECT_EQ(fs::status(db).permissions() & fs::perms::all, fs::perms(0444));
         fs::permissions(db, fs::perms(0644));
       },
       "the file " + db + " is read-only)"},
      {"on a full disk", [] {}, [] {}, "cannot write " + db + ": File too large)", 64},
      {"being saved by another program", [&] { other.emplace(db); }, [&] { other.reset(); },
       "the file " + db + " is being saved by another program)"},
  };
  // Collects the message directly instead of opening a box, so no answer has to be queued for it
  // and the text arrives as it was passed.
  gn::set_errordialog_hook([this](const std::string& m) { boxes.push_back(m); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    const std::string before = rt::testing::read_all(db);
    std::optional<rt::testing::FileSizeLimit> disk;
    // The fault is put in place while the name dialog is open, so "save" has already begun with a
    // good database and the failure comes from the write itself.
    app.whenWaiting([&] {
      c.make();
      if (c.disk != 0) disk.emplace(c.disk);
      hg::set(app.byTag("Edit1"), "String", "Mine");
      app.click(app.byTag("OK"));
    });
    ::testing::internal::CaptureStdout();
    app.click(tag(ed, "save"));
    // Lifts the size limit as soon as the click is over, since undo and the next cases work with
    // files larger than the limit.
    disk.reset();
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].starts_with("Color maps not saved in database " + db + " (" + c.reason))
        << boxes[0];
    // Comes before the comparison because in the "missing" case there is no file to read until
    // undo has put it back.
    c.undo();
    EXPECT_EQ(rt::testing::read_all(db), before);
  }
  // The hook holds a pointer to this fixture, so it has to be removed before the test ends.
  gn::set_errordialog_hook({});
  EXPECT_FALSE(gn::loadcolormaps().has_field("Mine"));
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

// Another program sharing the configuration saves maps while this editor's name dialog or
// delete question waits: this save adds its map and this delete removes its map by name over
// what the file then holds, and the other program's maps, the towns and the version stay.
TEST_F(Editor, ASaveOrDeleteKeepsWhatAnotherProgramSavedMeanwhile) {
  const hg::Handle ed = gn::initCCM(viewwindow());
  const std::string db = gn::getpathtext("DBFile");
  const rt::Value map = rt::Matrix({{0, 1}, {0, 1}, {0, 1}}).to_value();
  // The other program: reads the library and saves it with one more map.
  const auto other = [&](const char* name) {
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(gn::savecolormaps(gn::setfield1(gn::loadcolormaps(), name, map)), 0);
    ::testing::internal::GetCapturedStdout();
  };
  const rt::Value towns = gn::load1(db).field("Towns");
  const rt::Value version = gn::load1(db).field("Version");

  // The other program saves after this editor's dialog has opened and before OK. A save that wrote
  // back a library read before the dialog would lose "FromB".
  app.whenWaiting([&] {
    other("FromB");
    hg::set(app.byTag("Edit1"), "String", "FromA");
    app.click(app.byTag("OK"));
  });
  app.click(tag(ed, "save"));
  rt::Value library = gn::loadcolormaps();
  EXPECT_TRUE(library.has_field("FromA"));
  EXPECT_TRUE(library.has_field("FromB"));

  // The first wait chooses the map. The second belongs to the question, and "LateB" is saved
  // between the two.
  choose("Cold");
  app.whenWaiting([&] {
    other("LateB");
    for (const hg::Handle h : hg::findall(hg::kRoot, {{"Style", rt::Value("pushbutton")}}))
      if (hg::get_string(h, "String") == "Yes") return app.click(h);
    ADD_FAILURE() << "no question";
  });
  app.click(tag(ed, "delete"));
  library = gn::loadcolormaps();
  EXPECT_FALSE(library.has_field("Cold"));
  for (const char* name : {"FromA", "FromB", "LateB", "Summer"})
    EXPECT_TRUE(library.has_field(name)) << name;
  EXPECT_EQ(gn::load1(db).field("Towns"), towns);
  EXPECT_EQ(gn::load1(db).field("Version"), version);
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

// A database whose library cannot be read when Save or Delete is clicked: no dialog, the
// editor's box says why nothing can be saved, and the file stays as it was.
TEST_F(Editor, ASaveOrDeleteThatCannotBeginSaysWhy) {
  const hg::Handle ed = gn::initCCM(viewwindow());
  const std::string db = gn::getpathtext("DBFile");
  const std::string kept = db + ".kept";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string reason;  // how the reason begins
    // A database with towns but no map record can still take a first map, so that case is skipped
    // for "save" and fails for "delete" alone.
    bool save = true;    // whether a save cannot begin either
  };
  const std::vector<Case> cases = {
      {"damaged", [&] { std::ofstream(db) << "damaged"; }, "it is damaged or no MAT-file ("},
      {"emptied", [&] { std::ofstream{db}; }, "it is damaged or no MAT-file ("},
      {"missing", [&] { fs::remove(db); }, "it is missing)"},
      {"a folder in its place",
       [&] {
         fs::remove(db);
         fs::create_directory(db);
       },
       "it is a folder)"},
      // A save writes the first map into it.
      {"without its color maps",
       [&] {
         const rt::Value file = gn::load1(kept);
         rt::matfile::save(db, {{"Towns", file.field("Towns")}, {"Version", rt::Value(2601)}});
       },
       "its color maps cannot be read)", false},
  };
  gn::set_errordialog_hook([this](const std::string& m) { boxes.push_back(m); });
  for (const char* command : {"save", "delete"}) {
    for (const Case& c : cases) {
      if (command == std::string("save") && !c.save) continue;
      SCOPED_TRACE(std::string(command) + ", " + c.what);
      fs::copy_file(db, kept);
      c.make();
      // False for the missing file and for the folder. These have no bytes to compare, so there
      // the test checks just that no regular file has appeared.
      const bool present = fs::is_regular_file(db);
      const std::string before = present ? rt::testing::read_all(db) : "";
      boxes.clear();
      ::testing::internal::CaptureStdout();
      app.click(tag(ed, command));  // a dialog would wait: the headless loop fails the test
      ::testing::internal::GetCapturedStdout();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_TRUE(boxes[0].starts_with("Color maps not saved in database " + db + " (" + c.reason))
          << boxes[0];
      EXPECT_EQ(fs::is_regular_file(db), present);
      if (present) {
        // Compared before the database is put back, so it is the faulty file itself that must be
        // unchanged.
        EXPECT_EQ(rt::testing::read_all(db), before);
      }
      // remove_all also handles the case where a folder stands at this path, which the rename
      // could not replace with a file.
      fs::remove_all(db);
      fs::rename(kept, db);
    }
  }
  gn::set_errordialog_hook({});
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

// A database that holds its towns and version but no colour-map record yet: Save writes the
// first map into it, as the library does, the towns and version kept.
TEST_F(Editor, SaveWritesTheFirstMapIntoADatabaseWithoutColourMaps) {
  const hg::Handle ed = gn::initCCM(viewwindow());
  const std::string db = gn::getpathtext("DBFile");
  const rt::Value towns = gn::load1(db).field("Towns");
  // Writes the file again without a ColorMaps entry. Towns are needed, since a database without
  // them is refused.
  rt::matfile::save(db, {{"Towns", towns}, {"Version", rt::Value(2601)}});
  slide(ed, "controlS", 4);
  gn::set_errordialog_hook([this](const std::string& m) { boxes.push_back(m); });
  type({"First"});
  ::testing::internal::CaptureStdout();
  app.click(tag(ed, "save"));
  ::testing::internal::GetCapturedStdout();
  gn::set_errordialog_hook({});
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  const rt::Value after = gn::load1(db);
  EXPECT_EQ(after.field_names(), (Strings{"ColorMaps", "Towns", "Version"}));
  EXPECT_EQ(after.field("ColorMaps").field_names(), Strings{"First"});
  // The four points set with the slider, one column each, so the first map has the same layout as
  // maps added to an existing library.
  EXPECT_EQ(rt::Matrix::from_value(after.field("ColorMaps").field("First")).cols, 4u);
  EXPECT_EQ(after.field("Towns"), towns);
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

TEST_F(Editor, LoadWithoutLibrarySaysSo) {
  const hg::Handle ed = gn::initCCM(viewwindow());
  // Removed after the editor has opened, so that loading is the step that fails.
  fs::remove(gn::getpathtext("DBFile"));
  errorbox();
  testing::internal::CaptureStdout();
  app.click(tag(ed, "load"));
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], gn::testing::asboxed("Unable to load GNOMARA database " +
                                           gn::getpathtext("DBFile") + " ... Aborting."));
}

TEST_F(Editor, RefreshOfADiscreteMapOfTwentyColours) {
  const hg::Handle view = viewwindow();
  const hg::Handle ed = gn::initCCM(view);
  app.click(tag(ed, "discrete"));
  // 20 is the largest size that an opened map takes as discrete; here the slider sets it, and the
  // bar gets 20 + 1 = 21 labels.
  slide(ed, "colorS", 20);
  EXPECT_EQ(map(view).rows, 20u);
  EXPECT_EQ(setting(view, "ColorBarLabels"), rt::Value(21.0));
  EXPECT_EQ(setting(view, "ColorBarMatch"), rt::Value(1.0));
  // Unticking "separate" after going to 5 points gives 5 discrete colours.
  app.click(tag(ed, "separate"));
  slide(ed, "controlS", 5);
  EXPECT_EQ(map(ed).rows, 5u);
  app.click(tag(ed, "separate"));
  // The number of discrete colours follows the five keys, so the map keeps its five colours when
  // "separate" is unticked.
  EXPECT_EQ(hg::getappdata(ed, "discrete"), rt::Value(5.0));
  EXPECT_EQ(map(ed).rows, 5u);
  // The slider stands at 9 while the map has 5 colours, so after this step the size must be read
  // from "discrete" and not from the slider.
  EXPECT_EQ(hg::get_double(tag(ed, "colorS"), "Value"), 9);
}

}  // namespace
