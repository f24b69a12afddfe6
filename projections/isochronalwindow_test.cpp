// The isochronal window opened by the key 7 of a real main window: one window per main
// window, its keys, its chart layers and the values of its radiation map.
#include "projections/isochronalwindow.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

#include "app/app_testutil.hpp"
#include "maps/viewpointmesh.hpp"
#include "platform/graphics/graphics.hpp"
#include "scene/modelwindow_testutil.hpp"
#include "scene/prism.hpp"
#include "ui/appdata.hpp"

namespace {

using gn::getappdata1;
using gn::getfield1;

// The tests below look the chart up again by its Tag under the root, so a second window or one
// left over after closing shows up in the count.
struct IsochronalWindow : gn::testing::MainWindowFixture {
  static std::vector<hg::Handle> windows() {
    return hg::findall(hg::kRoot, {{"Tag", rt::Value("IsochronalProjection")}});
  }
  // Presses 7 in the main window and gives the first chart found, or NaN when none opened; callers
  // therefore assert the handle before they use it.
  hg::Handle open() {
    app.key(fig, '7');
    const std::vector<hg::Handle> w = windows();
    return w.empty() ? NAN : w.front();
  }
  static std::size_t count(hg::Handle w, const char* tag) {
    return hg::findall(getappdata1(w, "axes").scalar(), {{"Tag", rt::Value(tag)}}).size();
  }
  double number(hg::Handle h, const char* key) const { return gn::appnumber(h, key); }
  // Read from the main window fig, not from the chart: the grid, sunheight and period switches and
  // the night colour are kept there.
  double isoswitch(const char* f) const {
    return getfield1(getappdata1(fig, "IsochronalProperties"), f).scalar();
  }
  // A block east of the view point, where the sun rises, so that the chart has masks.
  void obstacle() {
    // The view point stands at height 1e4 while the block is made and comes down to 1 before
    // updatemesh0, so the mesh is built for the low position. The block spans x 5 to 15 and y -5
    // to 5, straight along +x from the view point.
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));
    gn::createprism(fig, rt::Matrix({{5, -5}, {15, -5}, {15, 5}, {5, 5}}).to_value());
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1}));
    gn::updatemesh0(fig);
  }
};

TEST_F(IsochronalWindow, OpeningTwiceGivesOneWindowAndClosingForgetsIt) {
  hg::set(fig, "Name", "town.gnomara  -  GNOMARA 4.2");
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  // A second press of 7 has to find the open window again; a new handle here would mean two charts
  // for one main window.
  EXPECT_EQ(open(), w);
  EXPECT_EQ(windows().size(), 1u);
  EXPECT_EQ(getappdata1(fig, "handleFigureIsochronal").scalar(), w);
  EXPECT_EQ(hg::get_string(w, "Visible"), "on");
  EXPECT_EQ(hg::get_string(w, "Name"), "town.gnomara (Isochronal Projection)  -  GNOMARA 4.2");
  // Repeated drawings leave one frame, one overlay and one radiation map (no obstacle: the
  // absorption map is shown although the stored kind is 0).
  EXPECT_EQ(count(w, "axes_patch"), 1u);
  EXPECT_EQ(count(w, "period"), 1u);
  EXPECT_EQ(count(w, "Absorption"), 1u);
  EXPECT_EQ(number(w, "Absorption"), 0);
  // The close goes through the window's close request, so the callback that clears
  // handleFigureIsochronal in the main window is tested with it.
  hg::request_close(w);
  EXPECT_FALSE(hg::ishandle(w));
  EXPECT_TRUE(getappdata1(fig, "handleFigureIsochronal").isempty());
}

TEST_F(IsochronalWindow, KeyMCyclesTheMapKindAndLeavesOneMap) {
  obstacle();
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  EXPECT_EQ(count(w, "mask"), 1u);
  EXPECT_EQ(count(w, "Absorption"), 0u);
  // Four presses start from the stored kind 0 and come round to it. At 0 the map is gone here
  // because the chart has masks; without an obstacle the absorption map would be shown.
  for (const double expected : {1, 2, 3, 0}) {
    app.key(w, 'm');
    EXPECT_EQ(number(w, "Absorption"), expected);
    EXPECT_EQ(count(w, "Absorption"), expected == 0 ? 0u : 1u);
    EXPECT_EQ(count(w, "mask"), 1u) << "the masks stay";
  }
}

TEST_F(IsochronalWindow, KeysChangeTheirSettings) {
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  for (const char* f : {"grid", "sunheight", "period"}) {
    // The key is not always the initial of the setting: sunheight goes with h and period with z.
    const char key = f[0] == 'g' ? 'g' : f[0] == 's' ? 'h' : 'z';
    // The switch is compared with its own earlier value, 1 turning to 0 or 0 to 1, so the test
    // does not depend on the defaults.
    const double before = isoswitch(f);
    app.key(w, key);
    EXPECT_EQ(isoswitch(f), 1 - before) << f;
  }
  // The overlay must still exist after z, as at(0) throws on an empty list; the key changes its
  // Visible property and does not delete it.
  EXPECT_EQ(hg::get_string(hg::findall(getappdata1(w, "axes").scalar(),
                                       {{"Tag", rt::Value("period")}})
                               .at(0),
                           "Visible"),
            isoswitch("period") != 0 ? "on" : "off");
  for (const double match : {0, 1}) {
    app.key(w, 'd');
    EXPECT_EQ(getfield1(getappdata1(w, "ColorBarProperties"), "ColorBarMatch").scalar(), match);
    EXPECT_EQ(hg::get_string(w, "Renderer"), "zbuffer");
  }
}

TEST_F(IsochronalWindow, KeyCTurnsOnlyThisChartsCutDate) {
  // Set before the window opens, since the chart takes its own cut month from the main window at
  // that moment.
  hg::setappdata(fig, "DateCutPeriod", rt::Value(12.0));
  const rt::Value period = getappdata1(fig, "Period");
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  const hg::Handle frame =
      hg::findall(getappdata1(w, "axes").scalar(), {{"Tag", rt::Value("axes_patch")}}).at(0);
  // The frame's first y is the chart's cut offset: 182.5 for a December cut, 0 for June.
  EXPECT_EQ(rt::Matrix::from_value(hg::get(frame, "YData")).data[0], 182.5);
  app.key(w, 'c');
  EXPECT_EQ(number(w, "DateCutPeriod"), 6);
  EXPECT_EQ(number(fig, "DateCutPeriod"), 12) << "the main window's period keeps its cut";
  EXPECT_EQ(getappdata1(fig, "Period"), period);
  // The frame is looked up again because a redraw may replace it; the old handle is not relied on.
  const hg::Handle frame2 =
      hg::findall(getappdata1(w, "axes").scalar(), {{"Tag", rt::Value("axes_patch")}}).at(0);
  EXPECT_EQ(rt::Matrix::from_value(hg::get(frame2, "YData")).data[0], 0);
  app.key(w, 'c');
  EXPECT_EQ(number(w, "DateCutPeriod"), 12);
}

TEST(IsochronalKeys, CutMonthAndMapKind) {
  EXPECT_EQ(gn::nextcutmonth(6), 12);
  EXPECT_EQ(gn::nextcutmonth(12), 6);
  EXPECT_EQ(gn::nextcutmonth(3), 6);
  double k = 0;
  for (const double expected : {1, 2, 3, 0}) EXPECT_EQ(k = gn::nextmapkind(k), expected);
}

TEST_F(IsochronalWindow, SpaceAltitudeAndNightColourKeys) {
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  EXPECT_EQ(count(w, "mask"), 0u);
  // SPACE: the chart drawn again with the masks of what the scene holds now.
  obstacle();
  app.key(w, ' ');
  EXPECT_EQ(count(w, "mask"), 1u);
  EXPECT_EQ(count(w, "axes_patch"), 1u);
  // "a": the ground altitude of the main window, asked for here.
  app.whenWaiting([this] {
    hg::set(app.byTag("Edit1"), "String", "250");
    app.click(app.byTag("OK"));
  });
  app.key(w, 'a');
  EXPECT_EQ(number(fig, "Altitude"), 250);
  EXPECT_EQ(count(w, "mask"), 1u);
  // "n": the night colour chosen in the colour chooser; a cancelled chooser keeps it.
  app.services().colors.push_back(std::array<double, 3>{0.1, 0.2, 0.3});
  app.key(w, 'n');
  EXPECT_EQ(getfield1(getappdata1(fig, "IsochronalProperties"), "nightcolor"),
            rt::Value::row({0.1, 0.2, 0.3}));
  app.services().colors.push_back(std::nullopt);
  app.key(w, 'n');
  EXPECT_EQ(getfield1(getappdata1(fig, "IsochronalProperties"), "nightcolor"),
            rt::Value::row({0.1, 0.2, 0.3}));
  EXPECT_EQ(app.services().titles.back(), "Night color");
}

TEST_F(IsochronalWindow, PrintAndColourMapTools) {
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  const hg::Handle bar = getappdata1(w, "handleMainToolBar").scalar();
  const auto tool = [&](const char* tag) {
    return hg::findall(bar, {{"Tag", rt::Value(tag)}}).at(0);
  };
  {
    // The scripted dialogs live in this inner block, so they are gone again when the colour map
    // tool is clicked.
    gn::testing::ScriptedDialogs dialogs;  // answers with a cancel
    app.click(tool("print"));
    EXPECT_FALSE(dialogs.title.empty());
  }
  app.click(tool("editcolormap"));
  const std::vector<hg::Handle> editors = hg::findall(hg::kRoot, {{"Tag", rt::Value("ccolormap")}});
  ASSERT_EQ(editors.size(), 1u);
  // The editor must be tied to the chart and not to the main window, or it would work on the wrong
  // colour map.
  EXPECT_EQ(hg::getappdata(editors[0], "CallingFig"), rt::Value(w));
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(IsochronalWindow, KeysAfterTheMainWindowClosedChangeNothing) {
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  // Only the link is broken; fig itself stays open, so its cut month can still be compared below.
  hg::setappdata(w, "handleGnomara", rt::Value(-12345.0));  // a main window gone
  gn::KeyboardISO(w, "m", "");
  EXPECT_EQ(number(w, "Absorption"), 0);
  gn::KeyboardISO(w, "c", "");
  EXPECT_EQ(number(w, "DateCutPeriod"), number(fig, "DateCutPeriod"));
}

TEST_F(IsochronalWindow, HelpButtonAndQuestionMarkShowTheKeyList) {
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  // Searched anew at each call, so that the second count sees a dialog added by the question mark.
  auto helps = [] {
    return hg::findall(hg::kRoot, {{"Tag", rt::Value("HelpDialog")}});
  };
  const hg::Handle bar = getappdata1(w, "handleMainToolBar").scalar();
  app.click(hg::findall(bar, {{"Tag", rt::Value("help")}}).at(0));
  ASSERT_EQ(helps().size(), 1u);
  EXPECT_EQ(hg::get_string(helps().at(0), "Name"), "Available keys for Isochronal projection window");
  app.key(w, '?');
  EXPECT_EQ(helps().size(), 1u) << "the same window, brought forward";
}

TEST(IsochronalHelp, TwelveLinesWithoutTheUnlistedKeys) {
  const std::vector<std::string> help = gn::isochronehelp();
  ASSERT_EQ(help.size(), 12u);
  // The separator is 57 dashes and one space. The keys a, z and ? work in the tests above although
  // the list leaves them out.
  EXPECT_EQ(help[0], std::string(57, '-') + " ");
  for (const std::string& l : help)
    for (const char* k : {"<a>", "<z>", "<?>"}) EXPECT_EQ(l.find(k), std::string::npos);
}

TEST(IsochronalRadiationMap, ZenithSample) {
  struct Case {
    int kind;
    double altitude, value;
  };
  // With the sun at the zenith at sea level the air mass is 1; absorption 30 % and emissivity 70 %
  // add up to 100.
  for (const Case& c : {Case{1, 0, 30}, Case{2, 0, 70}, Case{3, 0, 0.966}})
    EXPECT_NEAR(gn::radiationvalue(c.kind, M_PI / 2, c.altitude), c.value, 1e-9) << c.kind;
  EXPECT_NEAR(gn::airmass(M_PI / 2, 0), 1, 1e-12);
  // The air mass falls as exp(-altitude / 8200): 8200 m gives exp(-1) = 0.368, and -500 m gives
  // exp(0.061) = 1.063, so negative altitudes are not cut at 0.
  EXPECT_NEAR(gn::airmass(M_PI / 2, 8200), 0.368, 5e-4);
  EXPECT_NEAR(gn::airmass(M_PI / 2, -500), 1.0628729901395828, 1e-12);  // below the sea
  // Night: clamped height, everything absorbed, nothing transmitted.
  EXPECT_NEAR(gn::radiationvalue(1, -0.3, 0), 100, 1e-9);
  EXPECT_NEAR(gn::radiationvalue(3, -0.3, 0), 0, 1e-9);
}

TEST(IsochronalRadiationMap, GridTitlesAndCut) {
  const gn::RadiationMap a = gn::radiationmap(1, 45, 0, 0);
  ASSERT_EQ(a.values.rows, 366u);
  ASSERT_EQ(a.values.cols, 241u);
  EXPECT_EQ(a.title, (std::vector<std::string>{"Absorption", "(%)"}));
  // The maximum is reached at night, where the sun height is raised to 1e-10 and everything is
  // absorbed.
  EXPECT_EQ(a.vmax, 100);
  const gn::RadiationMap d = gn::radiationmap(3, 45, 0, 182.5);
  EXPECT_EQ(d.days.front(), 182.5);
  // 366 rows one day apart end at 182.5 + 365 = 547.5, the same day of the year as the first row.
  EXPECT_EQ(d.days.back(), 547.5);
  EXPECT_EQ(d.title, (std::vector<std::string>{"Flux", "(kW/m²)"}));
  // The noon of 21 December (first row) sees the sun lower than the noon of 21 June.
  EXPECT_LT(d.values(0, 120), gn::radiationmap(3, 45, 0, 0).values(0, 120));
  EXPECT_GT(d.annual, 0);
}

TEST(IsochronalMasks, MirrorOnTheOtherHalfYear) {
  gn::IsochroneMasks m;
  m.faces = rt::Matrix({{1, 2, 3}});
  m.vertices = rt::Matrix({{10, 300, 0.5}, {11, 300, 0.5}, {10, 310, 0.4}});
  m.fvcd = rt::Matrix({{1, 0, 0}});
  struct Case {
    double dyc, mirrored;
  };
  // Day 300 mirrors to 365 - 300 = 65. On a chart that runs from 182.5 to 547.5, day 65 lies
  // before the start and moves up a year to 430.
  for (const Case& c : {Case{0, 65}, Case{182.5, 430}}) {
    const gn::IsochroneMasks o = gn::mirroredmasks(m, c.dyc);
    ASSERT_EQ(o.faces.rows, 2u);
    // The mirrored face points at the mirrored vertices, which follow the three originals, so its
    // numbers are shifted by 3.
    EXPECT_EQ(o.faces.row_values(1), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(o.vertices(3, 1), c.mirrored) << c.dyc;
    EXPECT_EQ(o.vertices(1, 1), 300);
    EXPECT_EQ(o.fvcd.rows, 2u);
    EXPECT_EQ(o.vertices.rows, 6u) << "no padding: faces and vertices differ";
  }
  gn::IsochroneMasks sq;  // three faces on three vertices: six and six once mirrored
  sq.faces = rt::Matrix({{1, 2, 3}, {1, 3, 2}, {2, 1, 3}});
  sq.vertices = m.vertices;
  sq.fvcd = rt::Matrix({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
  const gn::IsochroneMasks o = gn::mirroredmasks(sq, 0);
  // Six faces on six vertices would leave it open whether the colours count per face or per
  // vertex; the seventh, not-a-number vertex settles it.
  ASSERT_EQ(o.vertices.rows, 7u);
  EXPECT_TRUE(std::isnan(o.vertices(6, 0)));
}

TEST(IsochronalPeriod, OverlayAroundTheClearBand) {
  const gn::PeriodOverlay o = gn::periodoverlay(0, 24, 181, 183, 0, 0);
  ASSERT_EQ(o.vertices.rows, 16u);
  // The 16 vertices form a 4 by 4 grid, four to a row of equal y, with nine cells. One cell is
  // clear, and the other eight give two triangles each.
  ASSERT_EQ(o.faces.rows, 16u);
  EXPECT_EQ(o.faces.row_values(0), (std::vector<double>{1, 2, 5}));
  EXPECT_EQ(o.faces.row_values(15), (std::vector<double>{12, 16, 15}));
  EXPECT_EQ(o.vertices(4, 1), 181);
  EXPECT_EQ(o.vertices(8, 1), 183);
  EXPECT_EQ(o.vertices(15, 0), 24);
  EXPECT_EQ(o.vertices(15, 2), 100);
  // A chart cut in December shows the days of a June-cut period at the same days of the
  // year: days 100..120 from June lie 82.5 days into the December chart.
  const gn::PeriodOverlay s = gn::periodoverlay(8, 16, 100, 120, 0, 182.5);
  // Day 100 lies before the chart's start at 182.5, so it moves up a year to 465, which is 182.5 +
  // 282.5.
  EXPECT_DOUBLE_EQ(s.vertices(4, 1), 182.5 + 282.5);
  EXPECT_EQ(s.faces.rows, 16u);
  // Days 170..190 from June cross 21 December, the December chart's edge: the band is cut in
  // two, its column clear at both ends of the chart.
  const gn::PeriodOverlay w = gn::periodoverlay(8, 16, 170, 190, 0, 182.5);
  // Two of the nine cells are clear now, which leaves seven cells and 14 triangles. Day 190 stays
  // at 182.5 + 7.5 and day 170 moves to 535, so the end of the period comes first in the grid and
  // its start second.
  ASSERT_EQ(w.faces.rows, 14u);
  EXPECT_DOUBLE_EQ(w.vertices(4, 1), 182.5 + 7.5);
  EXPECT_DOUBLE_EQ(w.vertices(8, 1), 182.5 + 352.5);
}

}  // namespace
