// The energy evolution window and its drawing on a small main window: keys and toolbar steps,
// the settings shared by the windows of one main window, the one-day record, the series,
// titles and ticks of the charts, and the windows' end with their main window.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <tuple>

#include "colormaps/colorpicker.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/matrix.hpp"
#include "results/evolutioncharts.hpp"
#include "results/evolutionwindow.hpp"
#include "solar/daynumbering.hpp"
#include "ui/appdata.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/filechoosers.hpp"
#include "ui/filechoosers_testutil.hpp"

namespace {

// A record of nbg2 days of nbg1 steps of dx hours from hour x1: V(d, k) = d + k (1-based)
// and E = V + 1, with the zeros given as (day, step) pairs in V.
rt::Value record(std::size_t nbg1, std::size_t nbg2, double x1 = 0, double dx = 0.25, double y1 = 0,
                 double icut = 6,
                 const std::vector<std::pair<std::size_t, std::size_t>>& zeros = {}) {
  // Rows are days and columns are time steps. E gets its values in the same pass as V, one above
  // it.
  rt::Matrix V(nbg2, nbg1), E(nbg2, nbg1);
  for (std::size_t d = 0; d < nbg2; ++d)
    for (std::size_t k = 0; k < nbg1; ++k) V(d, k) = double(d + k + 2), E(d, k) = V(d, k) + 1;
  // The pairs are 1-based and are applied after E is filled, so E keeps its value where V becomes
  // 0: with {1, 3}, V(0, 2) is 0 while E(0, 2) stays 5.
  for (auto [d, k] : zeros) V(d - 1, k - 1) = 0;
  rt::Value r = rt::Value::structure();
  // x2 is the end of the last step, while y2 is the last day itself: 96 steps of 0.25 h from 0 end
  // at 24, and 5 days from 0 end at 4. The selection starts on day 1 and on the middle step, such
  // as step 4 of 8.
  const std::pair<const char*, double> f[] = {{"x1", x1},
                                              {"x2", x1 + dx * double(nbg1)},
                                              {"y1", y1},
                                              {"y2", y1 + double(nbg2) - 1},
                                              {"icut", icut},
                                              {"nbg1", double(nbg1)},
                                              {"nbg2", double(nbg2)},
                                              {"ijour", 1},
                                              {"iheure", std::round(double(nbg1) / 2)},
                                              {"alpha", 45}};
  for (const auto& [k, v] : f) r.set_field(k, rt::Value(v));
  r.set_field("V", V.to_value());
  r.set_field("E", E.to_value());
  return r;
}

// The settings each test starts from. Several tests rely on these values: a key or menu item that
// switches night, vmax or grid off needs them at 1 here, and aspect has to start at 2 for the
// first change to 1 to show.
rt::Value settings() {
  rt::Value a = rt::Value::structure();
  const std::pair<const char*, double> f[] = {{"type", 11},  {"mode", 1}, {"night", 1},
                                              {"aspect", 2}, {"vmax", 1}, {"grid", 1}};
  for (const auto& [k, v] : f) a.set_field(k, rt::Value(v));
  a.set_field("selected", rt::Value());
  a.set_field("nightcolor", rt::Value::row({0.4, 0.4, 0.4}));
  a.set_field("real_color_curve", rt::Value::row({0, 60.0 / 255, 174.0 / 255}));
  a.set_field("max_color_curve", rt::Value::row({199.0 / 255, 1.0 / 255, 14.0 / 255}));
  a.set_field("real_color_surf", rt::Value::row({1.0 / 255, 140.0 / 255, 193.0 / 255}));
  a.set_field("max_color_surf", rt::Value::row({249.0 / 255, 125.0 / 255, 0}));
  // A ramp of 256 rows whose first column rises from 0 to 1 while the third falls from 1 to 0.
  rt::Matrix cm(256, 3);
  for (std::size_t i = 0; i < 256; ++i) cm(i, 0) = double(i) / 255, cm(i, 2) = 1 - double(i) / 255;
  a.set_field("colormap", cm.to_value());
  return a;
}

// For the fields of the window's "handles" record that hold a single handle. "Type" and "Mode"
// hold one handle per menu item and are walked with to_doubles instead.
hg::Handle handleof_field(const rt::Value& handles, const char* field) {
  return hg::Handle(gn::getfield1(handles, field).scalar());
}

// Members are built in the order they are declared: the application comes before the figures, and
// the main figure before the plan axes created in it. Each test gets a fresh set, so no setting or
// window passes from one test to the next through these members.
struct EvolutionWindow : ::testing::Test {
  hg::HeadlessApp app;
  gn::testing::Installation install;
  hg::Handle main = hg::figure({{"Visible", "off"}, {"Tag", "Gnomara"}});
  hg::Handle plan = hg::axes(main);
  EvolutionWindow() {
    hg::setappdata(main, "axes2D", rt::Value(plan));
    hg::setappdata(main, "EnergyEvolutionProperties", settings());
    hg::setappdata(main, "ColorMap", gn::getfield1(settings(), "colormap"));
    hg::setappdata(main, "SaveStatus", rt::Value(1.0));
    // Each icon is an all-zero 16 by 16 by 3 picture. The library is saved in the test
    // installation's icon folder here, before a test body can open a window.
    rt::Value S = rt::Value::structure();
    for (const char* icon : {"icon16_print", "icon16_colorbar", "icon16_dplayr", "icon16_playr",
                             "icon16_play", "icon16_dplay", "icon16_excel", "icon16_help"})
      S.set_field(icon, rt::Value::zeros({16, 16, 3}));
    rt::matfile::save(install.icons() / "IconLibrary.mat", {{"S", S}});
  }
  // A map is a patch on the plan with its name and record attached. An empty record is allowed and
  // stands for a map without evolution; the name comes back in the window's title and in the
  // proposed export file name.
  hg::Handle map(const rt::Value& rec, const char* nom = "Map") {
    const hg::Handle h = hg::patch(plan, {{"Tag", "Hmesh"}});
    hg::setappdata(h, "nom", rt::Value(nom));
    hg::setappdata(h, "eevol", rec);
    return h;
  }
  // The search starts at the root, so it covers the windows of every main window, and an empty
  // list means that none is left anywhere.
  static std::vector<hg::Handle> windows() {
    return hg::findall(hg::kRoot, {{"Tag", rt::Value("EnergyEvolution")}});
  }
  // Returns the first window found, which has to be the newest when others are already open. A map
  // whose record is empty opens nothing, so it must not be passed here: front() needs a window.
  hg::Handle open(const rt::Value& rec) {
    gn::eevol(map(rec));
    return windows().front();
  }
  // Read from the main window, not from an evolution window, because the settings belong to all of
  // its windows together.
  double setting(const char* f) const {
    return gn::getfield1(gn::getappdata1(main, "EnergyEvolutionProperties"), f).scalar();
  }
  // Changes one field and stores the whole record again. It goes around the window's own
  // callbacks, so it leaves SaveStatus alone, and a test that needs the new value drawn calls
  // UpdateEE or sends a key afterwards.
  void set(const char* f, double v) {
    rt::Value a = gn::getappdata1(main, "EnergyEvolutionProperties");
    a.set_field(f, rt::Value(v));
    hg::setappdata(main, "EnergyEvolutionProperties", a);
  }
  // Reads the window's own copy of the record, where the selected day and step move; the map's
  // record is separate.
  static double selected(hg::Handle w, const char* f) {
    return gn::getfield1(gn::getappdata1(w, "propE"), f).scalar();
  }
  // A missing button gives NaN, which callers test with isnan. NaN is not equal to itself, so two
  // missing handles never compare as the same object.
  static hg::Handle tool(hg::Handle w, const char* tag) {
    const auto h = hg::findall(w, {{"Tag", rt::Value(tag)}});
    return h.empty() ? hg::Handle(std::nan("")) : h.front();
  }
  static std::string title(hg::Handle w, const char* axes = "axes2D") {
    return hg::get_string(hg::Handle(hg::get(gn::handleof(w, axes), "Title").scalar()), "String");
  }
  // The first drawn series, which a redraw replaces.
  static hg::Handle drawn(hg::Handle w) {
    const auto h = hg::findall(gn::handleof(w, "axes2D"), {{"Tag", rt::Value("real_surf")}});
    return h.empty() ? hg::Handle(std::nan("")) : h.front();
  }
};

// Types run from 10 to 16 in a ring. Key 9 goes one back and key 13 one forward, so 10 steps back
// to 16 and 16 steps forward to 10.
TEST_F(EvolutionWindow, TypeKeysWrapAround) {
  const hg::Handle w = open(record(8, 5));
  const struct {
    double from;
    int key;
    double to;
  } cases[] = {{10, 9, 16}, {12, 9, 11}, {16, 13, 10}, {10, 13, 11}};
  for (const auto& c : cases) {
    set("type", c.from);
    app.key(w, c.key);
    EXPECT_EQ(setting("type"), c.to) << c.from << " key " << c.key;
  }
  EXPECT_EQ(hg::get_string(w, "Name"), "Evolution of solar energy on map Map");
}

// Steps are clamped to the record, here 20 days of 24 steps: day 17 plus 10 stops at 20, and day 4
// minus 10 stops at 1. Mode 1 moves the day and mode 2 the time step, while modes 3 and 4 have no
// selection to move. Key 32 goes one forward and key 8 one back; a case without a tag uses its
// key.
TEST_F(EvolutionWindow, StepsMoveTheSelectedDayOrStepWithinTheRecord) {
  const hg::Handle w = open(record(24, 20));
  const struct {
    double mode;
    const char* what;
    double from;
    const char* tag;
    int key;
    double to;
  } cases[] = {
      {1, "ijour", 17, "forward10", 0, 20},  {1, "ijour", 4, "rewind10", 0, 1},
      {1, "ijour", 4, "rewind1", 0, 3},      {1, "ijour", 20, "forward1", 0, 20},
      {1, "ijour", 5, nullptr, 32, 6},       {1, "ijour", 1, nullptr, 8, 1},
      {2, "iheure", 20, "forward10", 0, 24}, {2, "iheure", 12, nullptr, 8, 11},
      {3, "ijour", 7, "forward10", 0, 7},    {4, "ijour", 7, nullptr, 32, 7},
  };
  for (const auto& c : cases) {
    set("mode", c.mode);
    // The starting point is written into the window's copy, so each case is independent of where
    // the previous one stopped.
    rt::Value e = gn::getappdata1(w, "propE");
    e.set_field(c.what, rt::Value(c.from));
    hg::setappdata(w, "propE", e);
    if (c.tag)
      app.click(tool(w, c.tag));
    else
      app.key(w, c.key);
    EXPECT_EQ(selected(w, c.what), c.to)
        << c.mode << " " << (c.tag ? c.tag : "key") << " " << c.from;
  }
  // The map's own record is never moved, and moving the day is no change of the model.
  EXPECT_EQ(
      gn::getfield1(hg::getappdata(hg::Handle(gn::getappdata1(w, "handleMap").scalar()), "eevol"),
                    "ijour")
          .scalar(),
      1);
  // The loop's own writes go through set() and setappdata, which do not touch SaveStatus, so a
  // change here could come only from the steps.
  EXPECT_EQ(gn::appnumber(main, "SaveStatus"), 1);
  EXPECT_TRUE(app.errors().empty());
}

// The shared mode is 3 before the window opens, although a single day can be drawn only in mode 1.
TEST_F(EvolutionWindow, OneDayRecordHasNoStepsAndDrawsASingleDay) {
  set("mode", 3);
  const hg::Handle w = open(record(8, 1));
  for (const char* t : {"rewind10", "rewind1", "forward1", "forward10"})
    EXPECT_TRUE(std::isnan(tool(w, t))) << t;
  for (const char* t : {"print", "editcolormap", "exportcsv", "help"})
    EXPECT_FALSE(std::isnan(tool(w, t))) << t;
  const rt::Value handles = gn::getappdata1(w, "handles");
  // The mode items are disabled and show mode 1 as checked, whatever the shared setting says.
  for (double h : gn::getfield1(handles, "Mode").to_doubles()) {
    EXPECT_EQ(hg::get_string(h, "Enable"), "off");
    EXPECT_EQ(hg::get_string(h, "Checked"), hg::get(h, "UserData").scalar() == 1 ? "on" : "off");
  }
  // The forced mode 1 is for this window's display only. Writing it back would change the mode of
  // the other windows of the same main window.
  EXPECT_EQ(setting("mode"), 3);
  set("mode", 1);
  // A redraw replaces the series, so an unchanged handle shows that nothing was redrawn. The
  // comparison also fails if no series was found, since both handles would then be NaN.
  const hg::Handle before = drawn(w);
  app.key(w, 32);
  app.key(w, 8);
  EXPECT_EQ(drawn(w), before) << "SPACE and BACKSPACE redraw nothing on a single day";
  app.key(w, 'q');
  EXPECT_NE(drawn(w), before) << "any other character redraws";
}

TEST_F(EvolutionWindow, SettingsAreSharedAndMarkTheModelModified) {
  const hg::Handle w1 = open(record(8, 5));
  gn::eevol(map(record(8, 3), "Other"));
  const hg::Handle w2 = windows().front();
  // Guards the assumption that the first window found is the newest one; otherwise both names
  // would stand for the same window.
  ASSERT_NE(w1, w2);
  set("type", 10);
  app.key(w1, 13);
  EXPECT_EQ(setting("type"), 11);
  EXPECT_EQ(gn::appnumber(main, "SaveStatus"), 0);
  // The key went to the first window, yet the type menu of the second one must show the new choice
  // too.
  for (double h : gn::getfield1(gn::getappdata1(w2, "handles"), "Type").to_doubles())
    EXPECT_EQ(hg::get_string(h, "Checked"), hg::get(h, "UserData").scalar() == 11 ? "on" : "off");
  // The order matters: aspect starts at 2, so 'c' has to come before 's' for both keys to make a
  // visible change. The other three keys flip a switch that starts at 1.
  const struct {
    int key;
    const char* field;
    double to;
  } toggles[] = {{'c', "aspect", 1},
                 {'s', "aspect", 2},
                 {'g', "grid", 0},
                 {'n', "night", 0},
                 {'x', "vmax", 0}};
  for (const auto& t : toggles) {
    app.key(w2, t.key);
    EXPECT_EQ(setting(t.field), t.to) << char(t.key);
  }
  // The help shows the keys and redraws nothing.
  const hg::Handle before = drawn(w1);
  app.key(w1, '?');
  app.click(tool(w1, "help"));
  EXPECT_EQ(drawn(w1), before);
  // The help was asked for twice, by key and by button, and there is still just one help window.
  EXPECT_EQ(hg::findall(hg::kRoot,
                        {{"Name", rt::Value("Available keys for Solar Energy Evolution window")}})
                .size(),
            1u);
}

TEST_F(EvolutionWindow, MenuItemsChangeTheSettings) {
  const hg::Handle w = open(record(8, 5));
  // The handles are read once and used after every click, so this also relies on redraws keeping
  // the menu items rather than rebuilding them.
  const rt::Value handles = gn::getappdata1(w, "handles");
  // Picks the item whose UserData is the wanted value. With 0 it takes the first handle of the
  // field, which suits the fields that have a single item.
  const auto item = [&](const char* field, double userdata) {
    for (double h : gn::getfield1(handles, field).to_doubles())
      if (userdata == 0 || hg::get(h, "UserData").scalar() == userdata) return hg::Handle(h);
    return hg::Handle(std::nan(""));
  };
  // Each case starts from the state left by the one before: night goes to 0 and back to 1, and
  // mode to 4 and then to 2.
  const struct {
    const char* tag;
    double userdata;
    const char* field;
    double to;
  } cases[] = {{"Type", 14, "type", 14},  {"Mode", 4, "mode", 4},    {"aspect1", 0, "aspect", 1},
               {"night2", 0, "night", 0}, {"night1", 0, "night", 1}, {"vmax", 0, "vmax", 0},
               {"grid", 0, "grid", 0},    {"Mode", 2, "mode", 2},    {"aspect2", 0, "aspect", 2}};
  for (const auto& c : cases) {
    app.click(item(c.tag, c.userdata));
    EXPECT_EQ(setting(c.field), c.to) << c.tag;
    // Items that stand for one choice among several are checked once chosen. The vmax and grid
    // items are on/off switches, so their mark follows the new value and is off after a click that
    // sets 0.
    EXPECT_EQ(hg::get_string(item(c.tag, c.userdata), "Checked"),
              c.field == std::string("vmax") || c.field == std::string("grid")
                  ? (c.to ? "on" : "off")
                  : "on")
        << c.tag;
  }
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(EvolutionWindow, NoRecordNoWindowAndTheWindowsEndWithTheirMainWindow) {
  gn::eevol(map(rt::Value()));
  EXPECT_TRUE(windows().empty());
  const hg::Handle w = open(record(8, 5));
  // Keys in a window whose main window is gone do nothing.
  hg::setappdata(w, "handleGnomara", rt::Value(hg::figure({{"Visible", "off"}})));
  // The window now refers to a deleted figure as its main window, so its settings can no longer be
  // reached.
  hg::delete_object(hg::Handle(gn::getappdata1(w, "handleGnomara").scalar()));
  app.key(w, 9);
  app.click(tool(w, "forward1"));
  EXPECT_EQ(selected(w, "ijour"), 1);
  EXPECT_TRUE(app.errors().empty());
  // The real main window is put back so that closeevolutionwindows can recognise this window as
  // one of its own.
  hg::setappdata(w, "handleGnomara", rt::Value(main));
  open(record(8, 2));
  EXPECT_EQ(windows().size(), 2u);
  gn::closeevolutionwindows(main);
  EXPECT_TRUE(windows().empty());
}

TEST_F(EvolutionWindow, ARecordThatCannotBeDrawnLeavesNoWindowBehind) {
  rt::Value bad = record(8, 5);
  // V has 3 columns while the record announces 8 steps, so drawing fails after the record was
  // accepted as present. The second attempt must fail in the same way, and neither may leave a
  // half-built window.
  bad.set_field("V", rt::Value::zeros({5, 3}));
  for (int i = 0; i < 2; ++i) EXPECT_THROW(gn::eevol(map(bad)), rt::RuntimeError);
  EXPECT_TRUE(windows().empty());
}

// A full year puts its first day at 0 and ticks the 21st of each month, closing at 365. Shorter
// periods count days from 1: 31 days get a tick every 3 days, and 5 days one each. With y1 = 10
// and icut = 6 the first label is 10 days after 21 June, which is 01-Jul. A single day has no
// ticks.
TEST(EvolutionCharts, DayTicks) {
  const struct {
    double nbg2, y1, icut;
    std::vector<double> pos;
    std::vector<std::string> labels;
  } cases[] = {
      {365,
       0,
       12,
       {0, 31, 62, 90, 121, 151, 182, 212, 243, 274, 304, 335, 365},
       {"21-Dec", "21-Jan", "21-Feb", "21-Mar", "21-Apr", "21-May", "21-Jun", "21-Jul", "21-Aug",
        "21-Sep", "21-Oct", "21-Nov", "21-Dec"}},
      {31,
       0,
       6,
       {1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31},
       {"21-Jun", "24-Jun", "27-Jun", "30-Jun", "03-Jul", "06-Jul", "09-Jul", "12-Jul", "15-Jul",
        "18-Jul", "21-Jul"}},
      {5, 10, 6, {1, 2, 3, 4, 5}, {"01-Jul", "02-Jul", "03-Jul", "04-Jul", "05-Jul"}},
      {1, 0, 6, {}, {}},
  };
  for (const auto& c : cases) {
    const gn::DayTicks t = gn::evolutiondayticks(c.nbg2, c.y1, c.icut);
    EXPECT_EQ(t.pos, c.pos) << c.nbg2;
    EXPECT_EQ(t.labels, c.labels) << c.nbg2;
  }
}

TEST(EvolutionCharts, DayTicksSitOnTheirDays) {
  // The day drawn at each tick inside the drawn days is the day its label names.
  for (const auto& [nbg2, y1, icut] : {std::tuple{365.0, 0.0, 12.0}, std::tuple{365.0, 0.0, 6.0},
                                       std::tuple{31.0, 5.0, 6.0}, std::tuple{200.0, 30.0, 12.0}}) {
    const gn::DayTicks t = gn::evolutiondayticks(nbg2, y1, icut);
    const std::vector<double> x = gn::evolutiondays(nbg2, y1);
    // Counts the ticks that coincide with a day. Without it the test would pass even if no tick
    // position ever matched one, because the comparison inside the loop would never run.
    std::size_t inside = 0;
    for (std::size_t k = 0; k < t.pos.size(); ++k)
      for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] == t.pos[k]) {
          EXPECT_EQ(gn::stringdate(y1 + double(i), icut), t.labels[k])
              << nbg2 << " tick " << t.pos[k];
          ++inside;
        }
    EXPECT_GE(inside, t.pos.size() - 1) << nbg2;  // a full year's closing date is the day after
  }
}

TEST(EvolutionCharts, TitlesAndSeries) {
  // 96 steps of 0.25 h from hour 0: step 53 is centred on 13.125 h.
  rt::Value r = record(96, 3);
  r.set_field("iheure", rt::Value(53.0));
  // The time in a title is the centre of the selected step, rounded to the minute: 13.125 h is
  // 13:07:30 and shows as 13:08.
  const struct {
    double type, mode;
    std::string title, unit;
  } titles[] = {{10, 1, "Solar radiance (21-Jun)", "kW"},
                {10, 2, "Solar radiance (at 13:08)", "kW"},
                {13, 3, "Loss of solar radiance (maximum for each day)", "kW"},
                {14, 4, "Lighted surface ratio", "%"},
                {16, 1, "Cumulated solar energy (21-Jun)", "kWh"}};
  for (const auto& t : titles) {
    const gn::EvolutionView v = gn::evolutionview(r, t.type, t.mode);
    EXPECT_EQ(v.title, t.title);
    EXPECT_EQ(v.unit, t.unit);
  }
  EXPECT_DOUBLE_EQ(gn::evolutionview(r, 10, 1).hours[52], 13.125);

  const rt::Value s = record(4, 2, 8, 0.5, 0, 6, {{1, 3}});  // V day 1: 2 3 0 5, day 2: 3 4 5 6
  r = s;
  r.set_field("iheure", rt::Value(2.0));
  // Powers become energy by multiplying by the 0.5 h step, so day 1 accumulates 1, 2.5, 2.5 and 5.
  // Type 14 is the ratio of V to E in percent: at step 2 the days give 3 of 4 and 4 of 5, hence 75
  // and 80. An empty list means that the type draws no such series.
  const struct {
    double type, mode;
    std::vector<double> actual, maximum;
  } series[] = {
      {11, 1, {2, 3, 0, 5}, {3, 4, 5, 6}},
      {15, 1, {1, 2.5, 2.5, 5}, {}},
      {16, 2, {2.5, 3.5}, {3.5, 4.5}},  // each day up to the selected step
      {16, 3, {2.5, 3.5}, {3.5, 4.5}},
      {13, 3, {1, 1}, {}},  // from the daily maxima 5 of 6 and 6 of 7
      {12, 3, {}, {6, 7}},
      {14, 2, {75, 80}, {}},
  };
  for (const auto& c : series) {
    const gn::EvolutionView v = gn::evolutionview(r, c.type, c.mode);
    EXPECT_EQ(v.actual, c.actual) << c.type << " mode " << c.mode;
    EXPECT_EQ(v.maximum, c.maximum) << c.type << " mode " << c.mode;
  }
  // The surface: type 11 as type 10; accumulated energy drops to 0 where no power comes.
  EXPECT_EQ(gn::evolutionview(r, 11, 4).surface.data,
            rt::Matrix::from_value(gn::getfield1(r, "V")).data);
  const rt::Matrix acc = gn::evolutionview(r, 15, 4).surface;
  EXPECT_EQ(acc(0, 2), 0);
  // The zero at step 3 is only in the surface and does not reset the sum: step 4 continues from
  // 2.5 and adds 5 × 0.5, giving 5.
  EXPECT_EQ(acc(0, 3), 5);
  // A one-day record is drawn in mode 1.
  EXPECT_EQ(gn::evolutionview(record(4, 1), 10, 3).mode, 1);
}

TEST(EvolutionCharts, ValueAxis) {
  // A maximum that is zero, negative or not a number falls back to an axis of 0 to 1. Others are
  // rounded up to a convenient end, and 100 is kept because it already is one.
  const struct {
    double vmax, ymax;
  } cases[] = {{0, 1}, {std::nan(""), 1}, {-3, 1}, {7.3, 8}, {100, 100}, {0.42, 0.5}};
  for (const auto& c : cases) {
    const gn::ValueAxis a = gn::evolutionvalueaxis(c.vmax);
    EXPECT_NEAR(a.ymax, c.ymax, 1e-12) << c.vmax;
    EXPECT_EQ(a.ticks.front(), 0);
    EXPECT_NEAR(a.ticks.back(), a.ymax, 1e-12);
  }
  // The common scale is the greatest value of the type over the record.
  const rt::Value r = record(4, 2, 8, 0.5);
  // The largest V is 2 + 4 = 6 on the last step of day 2. Type 11 also draws E, which reaches 7.
  // Type 16 takes the accumulated E of day 2, (4 + 5 + 6 + 7) × 0.5 = 11.
  EXPECT_EQ(gn::evolutionscale(r, 10), 6);
  EXPECT_EQ(gn::evolutionscale(r, 11), 7);
  EXPECT_EQ(gn::evolutionscale(r, 16), 11);
}

}  // namespace

namespace {

// The labels are the day's totals: V gives 14 × 0.5 = 7 and E gives 18 × 0.5 = 9. With aspect 1
// both sit around the centre of step 3, at 9.25 h, shifted by 0.15 to either side; with aspect 2
// they stand on the centres of steps 3 and 4.
TEST_F(EvolutionWindow, DayTotalsLabelTheCumulatedEnergy) {
  set("type", 16);
  set("aspect", 1);
  const hg::Handle w = open(record(4, 2, 8, 0.5));
  // Day 1: V 2 3 4 5 and E 3 4 5 6 over steps of 0.5 h centred on 8.25 ... 9.75 h.
  const struct {
    double aspect;
    std::string actual, maximum;
    double xa, xm;
  } cases[] = {{1, " 7.00 kWh", "9.00 kWh ", 9.25 + 0.15, 9.25 - 0.15},
               {2, " 7.00 kWh", "9.00 kWh ", 9.25, 9.75}};
  for (const auto& c : cases) {
    set("aspect", c.aspect);
    gn::UpdateEE(w);
    // Maps each text on the axes to its x position. The space before or after a label is part of
    // the key.
    std::map<std::string, double> at;
    for (hg::Handle t : hg::findall(gn::handleof(w, "axes2D"), {{"Type", rt::Value("text")}}))
      at[hg::get_string(t, "String")] = hg::get(t, "Position")[0];
    // Checked before the lookups below, because operator[] would add a missing label with position
    // 0.
    ASSERT_TRUE(at.count(c.actual)) << c.aspect;
    ASSERT_TRUE(at.count(c.maximum)) << c.aspect;
    EXPECT_DOUBLE_EQ(at[c.actual], c.xa);
    EXPECT_DOUBLE_EQ(at[c.maximum], c.xm);
  }
}

}  // namespace

namespace {

TEST_F(EvolutionWindow, ExportButtonWritesTheMapsRecordAndRedrawsNothing) {
  const std::pair<const char*, rt::Value> keys[] = {
      {"DataFile", rt::Value::empty_string()},
      {"Directory", rt::Value(install.icons().string())},
      {"Ville", rt::Value::empty_string()},
      {"Latitude", rt::Value(45.5)},
      {"Altitude", rt::Value(0.0)},
      {"NorthAngle", rt::Value(0.0)},
      {"OneDayPeriod", rt::Value(1.0)},
      {"FortranGridSizeIso", rt::Value(0.5)}};
  for (const auto& [k, v] : keys) hg::setappdata(main, k, v);
  const hg::Handle w = open(record(4, 1, 8, 0.5));
  app.key(w, 'q');
  std::string proposed;
  // The save dialog is answered by the third hook, which records the proposed path and returns
  // another name, "out". The test can thus tell the proposal from the file really written.
  gn::set_file_dialog_hooks(
      {nullptr, nullptr,
       [&](const rt::Value& filter, const std::string&, const std::string& start) {
         proposed = start;
         return gn::testing::savedas(filter, install.icons().string(), "out");
       }});
  // Taken after the 'q' key, which redraws, so that only the export click could still replace the
  // series.
  const hg::Handle before = drawn(w);
  app.click(tool(w, "exportcsv"));
  // The hook refers to the local variable proposed, so it must be removed before the test ends.
  gn::set_file_dialog_hooks({});
  EXPECT_EQ(proposed, (install.icons() / "untitled_Map.csv").string());
  // Opened in binary so that the line ending is seen as written: getline removes the line feed and
  // leaves the carriage return expected below.
  std::ifstream in(install.icons() / "out.csv", std::ios::binary);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "Latitude:;45\xb0 30' N\r");
  EXPECT_EQ(drawn(w), before);
  EXPECT_TRUE(app.errors().empty());
}

}  // namespace

namespace {

TEST_F(EvolutionWindow, ColourChoicesSwitchTheAspectAndLeaveTheSurface) {
  rt::Matrix palette(12, 3);
  for (std::size_t i = 0; i < 12; ++i) palette(i, 0) = double(i) / 11, palette(i, 1) = 0.5;
  hg::setappdata(main, "ColorMapColors", palette.to_value());
  hg::setappdata(main, "WindowsColors", palette.to_value());
  // The swatches call back through the main dispatcher.
  hg::register_dispatcher("gnomara", 2, [](const std::vector<rt::Value>& args) -> rt::Value {
    if (args.at(0).str() == "SetSCO") gn::selectcolor("set");
    return {};
  });
  const hg::Handle w = open(record(8, 5));
  const rt::Value handles = gn::getappdata1(w, "handles");
  rt::Value chosen;
  // Must be called before the click that opens the picker, since that click does not return until
  // the picker is done. The queued action runs during the wait, and reads the swatch's colour
  // before clicking it.
  const auto pick = [&] {
    app.whenWaiting([&] {
      const hg::Handle s = hg::findall(hg::kRoot, {{"Tag", rt::Value("precolor")}}).at(3);
      chosen = hg::get(s, "BackgroundColor");
      app.click(s);
    });
  };
  // From the menu while the surface is shown: curves of the chosen colour on a single day.
  set("mode", 4);
  pick();
  app.click(handleof_field(handles, "real_color_curve"));
  EXPECT_EQ(gn::getfield1(gn::getappdata1(main, "EnergyEvolutionProperties"), "real_color_curve"),
            chosen);
  // Choosing a curve colour moves the shared settings to where that colour can be seen: aspect
  // goes from 2 to 1, and mode from 4 to 1.
  EXPECT_EQ(setting("aspect"), 1);
  EXPECT_EQ(setting("mode"), 1);
  // A double click on a filled curve chooses its colour; the mode stays.
  set("mode", 2);
  set("aspect", 2);
  // The filled curve must be on screen before it can be clicked, and set() alone does not draw it.
  gn::UpdateEE(w);
  pick();
  {
    // The second press of a double click inside the filled curve (the redraw replaces the
    // curve, so the release goes to the window).
    const hg::Rect r = hg::pixel_position(gn::handleof(w, "axes2D"));
    // The axis limits turn the data point (3, 1) into pixels. In mode 2 with step 4 selected, V on
    // day 3 is 7, so a height of 1 lies well inside the filled area.
    const std::vector<double> xl = hg::get(gn::handleof(w, "axes2D"), "XLim").to_doubles(),
                              yl = hg::get(gn::handleof(w, "axes2D"), "YLim").to_doubles();
    const hg::PointerEvent e(r[0] + (3 - xl[0]) / (xl[1] - xl[0]) * r[2],
                             r[1] + (1 - yl[0]) / (yl[1] - yl[0]) * r[3], hg::Button::Left, {}, 2);
    hg::press(w, e);
    hg::release(w, e);
  }
  EXPECT_EQ(gn::getfield1(gn::getappdata1(main, "EnergyEvolutionProperties"), "real_color_surf"),
            chosen);
  EXPECT_EQ(setting("mode"), 2);
  // The picker closed without a choice changes and redraws nothing.
  const rt::Value a = gn::getappdata1(main, "EnergyEvolutionProperties");
  const hg::Handle before = drawn(w);
  // Closes the waiting picker instead of choosing a swatch, so the click below returns without a
  // colour.
  app.whenWaiting([&] {
    app.close(hg::findall(hg::kRoot, {{"Tag", rt::Value("SelectColor")}}).at(0));
  });
  app.click(handleof_field(handles, "max_color_surf"));
  EXPECT_EQ(gn::getappdata1(main, "EnergyEvolutionProperties"), a);
  EXPECT_EQ(drawn(w), before);
  EXPECT_TRUE(app.errors().empty());
}

}  // namespace
