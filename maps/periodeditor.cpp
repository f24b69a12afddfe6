/*
 * Runs a modal window that edits the period of the sun maps held in the main window's application
 * data. Menu, chart and control bar are built first, then the handles of the tagged objects are
 * stored so that the refresh functions can find them. Controls and drags carry callback strings,
 * which the "editperiod" dispatcher turns into actions, and updatePE copies the main window's keys
 * back to the screen. The opening call blocks until the window closes, then compares the keys with
 * their earlier values to decide what to reset.
 */
#include "maps/periodeditor.hpp"

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "config/durations.hpp"
#include "config/texthelpers.hpp"
#include "maps/periodactions.hpp"
#include "maps/periodrules.hpp"
#include "maps/resets.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "solar/daynumbering.hpp"
#include "maps/isochronalchart.hpp"
#include "ui/appdata.hpp"
#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"

namespace gn {

namespace {

constexpr const char* kCallback = "editperiod('set')";
constexpr const char* kPrepareMove = "editperiod('preparemove')";
constexpr double kLineHeight = 400;  // limit lines lie above every grid object

// Keys whose change makes the computed maps wrong; the grid display keys only change the file.
constexpr std::array<const char*, 5> kMapKeys{"Period", "OneDayPeriod", "DateCutPeriod",
                                              "FortranGridSizeIso", "Altitude"};
constexpr const char* kDisplayKey = "IsochronalProperties";

// Looks the tag up in the handles stored by initPE, so it works only after that step. Several
// objects can share a tag; this returns the first, which is why showtimestep fetches the whole
// "preFS" list itself.
hg::Handle tagged(hg::Handle hfig, std::string_view tag) {
  return getfield1(getappdata1(hfig, "handles"), tag)[0];
}

// --- the window ------------------------------------------------------------------------------

void menuitems(hg::Handle parent, const std::vector<std::array<const char*, 2>>& items,
               bool separator) {
  for (const auto& [label, tag] : items) {
    hg::uimenu(parent, {{"Label", label},
                        {"Tag", tag},
                        {"Callback", kCallback},
                        {"Separator", separator ? "on" : "off"}});
    separator = false;
  }
}

// The season and hour tags must match those that seasonpreset and hourpreset look up. The altitude
// label is a placeholder that showtexts completes with the value.
void CreateMenuPE(hg::Handle fig) {
  const hg::Handle cm = hg::uicontextmenu(fig);
  hg::set(fig, "UIContextMenu", cm);
  const hg::Handle grid = hg::uimenu(cm, {{"Label", "Grid precision"}});
  // The seven steps share one tag and differ by UserData, the step in minutes, which showtimestep
  // compares with the stored step.
  for (double m : {1, 2, 5, 10, 15, 20, 30})
    hg::uimenu(grid, {{"Label", rt::sprintf("%i minutes", {m})},
                      {"Tag", "preFS"},
                      {"UserData", m},
                      {"Callback", kCallback}});
  menuitems(cm, {{"Ground altitude (AMSL):", "altitude"}}, true);
  menuitems(cm, {{"Complete year (365 days)", "year"}}, true);
  const hg::Handle centred = hg::uimenu(cm, {{"Label", "Centered on"}, {"Separator", "on"}});
  menuitems(centred,
            {{"Spring equinox (21 march)", "spring"},
             {"Summer solstice (21 june)", "summer"},
             {"Autumnal equinox (21 september)", "autumn"},
             {"Winter solstice (21 december)", "winter"}},
            false);
  const hg::Handle duration = hg::uimenu(cm, {{"Label", "Period duration"}});
  menuitems(duration,
            {{"One day", "oneday1"}, {"One week (7 days)", "oneday7"},
             {"One month (31 days)", "oneday31"}},
            false);
  menuitems(cm, {{"Complete day (24 hours)", "day"}}, true);
  menuitems(cm,
            {{"Morning (6-12)", "morning"}, {"Noon (10-14)", "noon"}, {"Day (8-16)", "daylight"},
             {"Afternoon (12-18)", "afternoon"}},
            false);
}

hg::Handle limitline(hg::Handle ax, const char* tag, std::vector<double> x,
                     std::vector<double> y) {
  return hg::line(ax, {{"XData", rt::Value::row(x)},
                       {"YData", rt::Value::row(y)},
                       {"ZData", rt::Value::row(std::vector<double>(x.size(), kLineHeight))},
                       {"Color", rt::Value::row({1, 0, 0})},
                       {"ButtonDownFcn", kPrepareMove},
                       {"Tag", tag}});
}

// The lines get raw day numbers here, without the chart offset; the updatePE call in initPE moves
// them to their place and chooses which are visible.
hg::Handle CreateChartPE(hg::Handle fig, const PeriodRecord& p) {
  std::vector<double> hours;
  for (int h = 0; h <= 24; ++h) hours.push_back(h);
  const hg::Handle ax = hg::axes(fig, {{"XTick", rt::Value::row(hours)},
                                       {"Box", "on"},
                                       {"XLim", rt::Value::row({-0.024, 24})},
                                       {"NextPlot", "add"},
                                       {"TickLength", rt::Value::row({0, 0})},
                                       {"Color", rt::Value::row({1, 1, 1})},
                                       {"HitTest", "off"},
                                       {"Units", "normalized"},
                                       {"Position", rt::Value::row({0.08, 0.12, 0.9, 0.84})}});
  limitline(ax, "limitG", {p.hour1, p.hour1}, {p.date1, p.date2});
  limitline(ax, "limitD", {p.hour2, p.hour2}, {p.date1, p.date2});
  limitline(ax, "limitB", {p.hour1, p.hour2}, {p.date1, p.date1});
  limitline(ax, "limitH", {p.hour1, p.hour2}, {p.date2, p.date2});
  // Outline of the block shown when OneDayPeriod is not 0: five points, the last repeating the
  // first to close it. It takes no presses, so in that mode limitH is the line to drag.
  hg::line(ax, {{"XData", rt::Value::row({p.hour1, p.hour2, p.hour2, p.hour1, p.hour1})},
                {"YData", rt::Value::row({p.date1, p.date1, p.date2, p.date2, p.date1})},
                {"ZData", rt::Value::row(std::vector<double>(5, kLineHeight))},
                {"Color", rt::Value::row({0.5, 0, 0})},
                {"HitTest", "off"},
                {"Tag", "limitO"}});
  return ax;
}

// One control of the bar: style, tag, placeholder text, tooltip, alignment and whether it
// carries the editor's callback (check boxes) or its right-button press (texts).
struct BarControl {
  const char* style;
  const char* tag;
  const char* text;
  const char* tooltip;
  const char* alignment;
  bool callback;
};

// Lays the groups out from left to right by measured width. If the first group's control is 50
// pixels wide, it goes to 4, xc becomes 56, the frame at 2 gets width 54 and the next group starts
// at 59.
void CreateButtonsPE(hg::Handle fig, const rt::Value& colf) {
  std::vector<double> c = colf.to_doubles();
  for (double& v : c) v -= 0.1;
  const rt::Value border = rt::Value::row(c);
  hg::uicontrol(fig, {{"Style", "frame"},
                      {"Tag", "framePE"},
                      {"Units", "pixels"},
                      {"Position", rt::Value::row({0, 0, 2000, 25})},
                      {"HitTest", "off"},
                      {"ForegroundColor", border}});
  using Group = std::vector<BarControl>;
  // The sample texts fix the widths: each control is measured once with its sample, and updatePE
  // later changes the string but not the position. A longer value format needs a longer sample
  // here.
  const std::vector<Group> groups{
      {{"checkbox", "grid", "grid ", "", "left", true}},
      {{"checkbox", "sunheight", "sun height ", "", "left", true}},
      {{"text", "", "hours:", "", "right", false},
       {"text", "heure1", "  24:00  ", "Starting hour (right-clic to modify)", "center", true},
       {"text", "heure2", "  24:00  ", "Ending hour (right-clic to modify)", "center", true}},
      {{"text", "", "dates:", "", "right", false},
       {"text", "date1", " 99-Jun ", "Starting date (right-clic to modify)", "center", true},
       {"text", "date2", " 99 day(s) ", "Ending date (right-clic to modify)", "center", true}},
      {{"checkbox", "oneday", "one day ", "", "left", true}},
      {{"text", "", "cut:", "", "right", false},
       {"text", "datecut", " 99-Jun ", "Cut date (right-clic to modify)", "center", true}},
      {{"text", "", "duration:", "", "right", false},
       {"text", "duration", " 9999:99 ", "Period duration", "left", false}},
  };
  double x = 2;
  for (const Group& g : groups) {
    const hg::Handle frame = hg::uicontrol(fig, {{"Style", "frame"},
                                                 {"Units", "pixels"},
                                                 {"FontSize", 8},
                                                 {"ForegroundColor", border}});
    double xc = x + 2;
    for (const BarControl& b : g) {
      const hg::Handle h = hg::uicontrol(fig, {{"Style", b.style},
                                               {"Units", "pixels"},
                                               {"FontSize", 8},
                                               {"String", b.text},
                                               {"TooltipString", b.tooltip},
                                               {"HorizontalAlignment", b.alignment}});
      if (*b.tag) hg::set(h, "Tag", b.tag);
      if (b.callback)
        hg::set(h, std::string_view(b.style) == "checkbox" ? "Callback" : "ButtonDownFcn",
                kCallback);
      const ControlSize s = sizeofuicontrol(h);
      hg::set(h, "Position", rt::Value::row({xc, 4, s.L, 16}));
      xc += s.L + 2;
    }
    hg::set(frame, "Position", rt::Value::row({x, 2, xc - x, 20}));
    x = xc + 3;
  }
}

// Order matters: the controls must exist before guihandles collects them, and the three stored
// values must be set before DrawPE and updatePE, which read them.
void initPE(hg::Handle hhel) {
  const hg::Handle fig = hg::figure({{"Renderer", "zbuffer"},
                                     {"MenuBar", "none"},
                                     {"NumberTitle", "off"},
                                     {"IntegerHandle", "off"},
                                     {"Name", "Edit period for sun maps (Isochronal Projection)"},
                                     {"Units", "pixels"},
                                     {"Position", rt::Value::row({1, 1, 700, 400})},
                                     {"Resize", "off"},
                                     {"Color", rt::Value::row({1, 1, 1})},
                                     {"WindowStyle", "modal"},
                                     {"KeyPressFcn", kCallback}});
  CreateMenuPE(fig);
  seticonfile(fig, "gnomara.ico");
  hg::movegui(fig, "northwest");
  const hg::Handle ax = CreateChartPE(fig, periodof(hhel));
  CreateButtonsPE(fig, getappdata1(hhel, "FrameColor"));
  hg::setappdata(fig, "handles", hg::guihandles(fig));
  hg::setappdata(fig, "handleGnomara", rt::Value(hhel));
  hg::setappdata(fig, "axes", rt::Value(ax));
  DrawPE(fig);
  updatePE(fig);
  hg::waitfor(fig);
}

// --- refresh ---------------------------------------------------------------------------------

void showlines(hg::Handle hfig, const PeriodRecord& p, double o, double N) {
  // Replaces a line's points and leaves z alone, so the number of points must stay what it was at
  // creation: two for the edges, five for limitO.
  auto setline = [&](const char* tag, std::vector<double> x, std::vector<double> y) {
    hg::set(tagged(hfig, tag), {{"XData", rt::Value::row(x)}, {"YData", rt::Value::row(y)}});
  };
  // Days are stored from the cut date and drawn with offset o. With cut month 12, o is 182.5, so a
  // whole year from 0 to 365 is drawn from 182.5 to 547.5.
  setline("limitG", {p.hour1, p.hour1}, {o + p.date1, o + p.date2});
  setline("limitD", {p.hour2, p.hour2}, {o + p.date1, o + p.date2});
  setline("limitB", {p.hour1, p.hour2}, {o + p.date1, o + p.date1});
  setline("limitH", {p.hour1, p.hour2}, {o + p.date2, o + p.date2});
  const bool oneday = N != 0;
  if (oneday) {
    std::vector<double> y;
    // The signs follow the corner order of the x values in the next call. For date1 = 182, N = 7
    // and o = 0 the block runs from 178.5 to 185.5.
    for (double k : {-1, -1, 1, 1, -1}) y.push_back(o + p.date1 + N / 2 * k);
    setline("limitO", {p.hour1, p.hour2, p.hour2, p.hour1, p.hour1}, y);
  }
  hg::set(tagged(hfig, "limitO"), "Visible", oneday ? "on" : "off");
  // The outline replaces these three edges, but limitH stays as the centre line, since both dates
  // then hold the centre day.
  for (const char* tag : {"limitG", "limitD", "limitB"})
    hg::set(tagged(hfig, tag), "Visible", oneday ? "off" : "on");
  hg::set(tagged(hfig, "limitH"), "Visible", "on");
  hg::set(tagged(hfig, "date1"), "TooltipString",
          oneday ? "Center date (right-click to modify)" : "Starting date (right-click to modify)");
}

void showtexts(hg::Handle hfig, hg::Handle hhel, const PeriodRecord& p, double icut, double N) {
  hg::set(tagged(hfig, "heure1"), "String", hourstring(p.hour1));
  hg::set(tagged(hfig, "heure2"), "String", hourstring(p.hour2));
  hg::set(tagged(hfig, "date1"), "String", stringdate(p.date1, icut));
  const hg::Handle date2 = tagged(hfig, "date2");
  // Day 365 is the closing edge of the year and shows the same date as day 0 (21-Dec for cut month
  // 12), so it is labelled excluded; an earlier end day counts in full. When N is not 0, updatePE
  // overwrites this text and tooltip.
  hg::set(date2, {{"String", stringdate(p.date2, icut)},
                  {"TooltipString", p.date2 == 365
                                        ? "Ending date [excluded] (right-click to modify)"
                                        : "Ending date [included] (right-click to modify)"}});
  // Hours per day times number of days: 8 to 16 over 7 days gives 56, and 0 to 24 over a whole
  // year gives 8760.
  const double t = (p.hour2 - p.hour1) * perioddays(p, N);
  hg::set(tagged(hfig, "duration"),
          {{"String", hourstring(t)},
           {"TooltipString", rt::sprintf("Period duration (%s)", {hourstring2(t)})}});
  hg::set(tagged(hfig, "datecut"), "String", stringdate(0, icut));
  hg::set(tagged(hfig, "altitude"), "Label",
          rt::sprintf("Ground altitude (AMSL): %i m", {appnumber(hhel, "Altitude")}));
}

void showtimestep(hg::Handle hfig, hg::Handle hhel) {
  // The key holds hours, the menu minutes. Rounding removes the floating-point error of values
  // such as 5/60, so that the exact comparison below finds its item; 0.25 gives 15.
  const double minutes = rt::round(60 * appnumber(hhel, "FortranGridSizeIso"));
  for (hg::Handle h : hg::handles_of(getfield1(getappdata1(hfig, "handles"), "preFS")))
    hg::set(h, "Checked", hg::get_double(h, "UserData") == minutes ? "on" : "off");
}

// --- drags -----------------------------------------------------------------------------------

void startdrag(hg::Handle fig, const char* motion) {
  hg::set(fig, {{"WindowButtonMotionFcn", motion},
                {"WindowButtonUpFcn", "editperiod('endmove')"},
                {"Pointer", "fleur"}});
}

void enddrag() {
  const hg::Handle fig = hg::gcbf();
  // The motion callback is removed before endmovePE, so that no further motion step starts while
  // the drag is being finished.
  hg::set(fig, {{"WindowButtonMotionFcn", ""}, {"WindowButtonUpFcn", ""}, {"Pointer", "arrow"}});
  endmovePE();
}

void preparemovePE() {
  const hg::Handle fig = hg::gcbf();
  // "extend" is a Shift-press and "normal" a plain left press. Other presses, such as a
  // right-click or a double-click, start no drag.
  const std::string selection = rt::lower(hg::get_string(fig, "SelectionType"));
  if (selection == "extend") {
    startdrag(fig, "editperiod('move')");
  } else if (selection == "normal") {
    const rt::Value cp = hg::get(getappdata1(fig, "axes").scalar(), "CurrentPoint");
    // Keeps the press position in chart units, hours and days, as the starting point of the drag;
    // for the single-line drag none is stored.
    hg::setappdata(fig, "lastcp", rt::Value::row({cp.at(0, 0), cp.at(0, 1)}));
    startdrag(fig, "editperiod('moveA')");
  }
}

}  // namespace

void DrawPE(hg::Handle hfig) {
  const hg::Handle hhel = getappdata1(hfig, "handleGnomara").scalar();
  drawisochronal(getappdata1(hfig, "axes").scalar(), appnumber(hhel, "Latitude"),
                 appnumber(hhel, "DateCutPeriod"), getappdata1(hhel, "IsochronalProperties"));
}

// Reads the keys afresh on each call and writes nothing to the main window. showtexts must run
// before the test on N, because both write date2 and the day count has to win.
void updatePE(hg::Handle hfig) {
  const hg::Handle hhel = getappdata1(hfig, "handleGnomara").scalar();
  const double icut = appnumber(hhel, "DateCutPeriod");
  const double N = appnumber(hhel, "OneDayPeriod");
  const PeriodRecord p = periodof(hhel);
  const rt::Value props = getappdata1(hhel, "IsochronalProperties");
  hg::set(tagged(hfig, "grid"), "Value", getfield1(props, "grid").scalar());
  hg::set(tagged(hfig, "sunheight"), "Value", getfield1(props, "sunheight").scalar());
  showlines(hfig, p, chartoffset(icut), N);
  showtexts(hfig, hhel, p, icut, N);
  showtimestep(hfig, hhel);
  const hg::Handle oneday = tagged(hfig, "oneday"), date2 = tagged(hfig, "date2");
  if (N != 0) {
    hg::set(oneday, "Value", 1);
    hg::set(date2, {{"String", rt::sprintf("%i day(s)", {N})},
                    {"TooltipString", "Period length (right-click to modify)"}});
  } else {
    hg::set(oneday, "Value", 0);
    hg::set(date2, {{"HitTest", "on"}, {"Enable", "on"}});
  }
}

// Both the opening call and the action call come through here first, so callback strings resolve
// whichever way the editor is entered; the check at the top makes a repeated call return at once.
void register_editperiod() {
  if (hg::has_dispatcher("editperiod")) return;
  hg::register_dispatcher("editperiod", 1, [](const std::vector<rt::Value>& args) -> rt::Value {
    if (args.empty())
      editperiod();
    else if (args[0].is_char())
      editperiod(args[0].str());
    else
      editperiod(hg::Handle(args[0].scalar()));
    return {};
  });
}

void editperiod() { editperiod(hg::gcf()); }

void editperiod(hg::Handle hhel) {
  register_editperiod();
  // Must be taken before the window opens, because edits go straight into these keys. An edit put
  // back to its old value counts as no change.
  std::vector<rt::Value> before;
  for (const char* key : kMapKeys) before.push_back(hg::getappdata(hhel, key));
  const rt::Value display = hg::getappdata(hhel, kDisplayKey);
  initPE(hhel);
  // The main window can be deleted while the editor waits; its keys are then gone and there is
  // nothing to compare.
  if (!hg::ishandle(hhel)) return;
  bool mapschanged = false;
  for (std::size_t i = 0; i < kMapKeys.size(); ++i)
    mapschanged = mapschanged || hg::getappdata(hhel, kMapKeys[i]) != before[i];
  // Maps computed for a period that did not change stay valid.
  if (mapschanged) {
    resetvalues(hhel);
    resetmaps(hhel);
  }
  // A switched grid or sun height box gets here without a reset of the maps, because it changes
  // the display key alone.
  if (mapschanged || hg::getappdata(hhel, kDisplayKey) != display)
    hg::setappdata(hhel, "SaveStatus", rt::Value(0.0));
}

void editperiod(const std::string& action) {
  register_editperiod();
  if (action == "set")
    setPE();
  else if (action == "preparemove")
    preparemovePE();
  else if (action == "move")
    movePE();
  else if (action == "moveA")
    movePEA();
  else if (action == "endmove")
    enddrag();
}

}  // namespace gn
