// The calendar dialog and its month matrix.
#include "solar/calendar.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "config/texthelpers.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/dates.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "ui/filechoosers.hpp"
#include "ui/icons.hpp"
#include "ui/inputdialog.hpp"
#include "ui/windowpictures.hpp"

namespace gn {

namespace {

// These names are lookup keys as well as labels: parse_date and the month buttons' callback
// compare against them exactly, including case.
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Monday comes first, matching the columns of calendar2.
constexpr std::array<const char*, 7> kWeekdays = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
const rt::Value kWindowColor = rt::Value::row({0.7882, 0.7843, 0.7216});
const rt::Value kSelectColor = rt::Value::row({199.0 / 255, 1.0 / 255, 14.0 / 255});
const rt::Value kBlack = rt::Value::row({0, 0, 0});
const rt::Value kWhite = rt::Value::row({1, 1, 1});

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool isleap(double Y) {
  return (std::fmod(Y, 4) == 0 && std::fmod(Y, 100) != 0) || std::fmod(Y, 400) == 0;
}

// M must lie in 1 to 12, since it indexes the table directly.
double days_in_month(double Y, double M) {
  static constexpr double kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int m = static_cast<int>(M);
  return (m == 2 && isleap(Y)) ? 29 : kDays[m - 1];
}

std::string date_text(double Y, double M, double D) {
  return rt::dates::datestr(rt::dates::datenum(Y, M, D), "dd-mmm-yyyy");
}

// A whole number written with digits only (leading blanks allowed), or nothing.
std::optional<double> digits(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  int v = 0;
  // from_chars accepts a minus sign and stops at the first character that does not fit. The test
  // below therefore turns away negative numbers, trailing text such as "12a", empty text and
  // values too large for an int.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
  return static_cast<double>(v);
}

// Y, M, D of a "dd-mmm-yyyy" text: the year in its last four characters, the month name
// ending five characters before its end, the day in its first two.
std::array<double, 3> parse_date(const std::string& datet) {
  const auto bad = [&] {
    return rt::RuntimeError("\"" + datet + "\" is not a date of the form dd-mmm-yyyy.");
  };
  // Eight characters are needed for the month's position, counted back from the end, to exist.
  if (datet.size() < 8) throw bad();
  const std::optional<double> Y = digits(std::string_view(datet).substr(datet.size() - 4));
  // In "05-Mar-2024" the month starts at 11 - 8 = 3, which gives "Mar"; the year is "2024" and the
  // day "05".
  const std::string mmm = datet.substr(datet.size() - 8, 3);
  const std::optional<double> D = digits(std::string_view(datet).substr(0, 2));
  double M = 0;
  for (std::size_t i = 0; i < kMonths.size(); ++i)
    if (mmm == kMonths[i]) M = static_cast<double>(i + 1);
  // The day is checked against 31 and not against the month's length. updateCalendar shortens it
  // later, so "31-Feb-2024" opens on the 29th.
  if (!Y || !D || M == 0 || *D < 1 || *D > 31) throw bad();
  return {*Y, M, *D};
}

// Year, month and day live in the figure's app data. Callbacks change one of them and call
// updateCalendar, and setdate reads the result from there.
double appnumber(hg::Handle fig, std::string_view key) {
  return hg::getappdata(fig, key).scalar();
}

// Creates the controls that stay for the life of the window. None of them is tagged "day" or
// "month", since updateCalendar deletes every control with those tags.
void buildCalendar(hg::Handle fig) {
  // Without a usable icon library an empty structure stands in, and each button gets an empty
  // picture.
  const rt::Value icons = [] {
    const rt::Value S = loadiconlibrary();
    return S.is_struct() ? S : rt::Value::structure();
  }();
  const auto picture = [&](std::string_view name) { return icons.field_or(name, rt::Value()); };
  hg::uicontrol(fig, {{"Style", "frame"}, {"Position", rt::Value::row({2, 2, 286, 215})}});
  hg::uicontrol(fig, {{"Style", "frame"}, {"Position", rt::Value::row({2, 2, 286, 185})}});
  hg::uicontrol(fig, {{"Style", "frame"}, {"Position", rt::Value::row({2, 222, 286, 66})}});
  hg::uicontrol(fig, {{"Style", "frame"}, {"Position", rt::Value::row({2, 292, 286, 36})}});
  hg::uicontrol(fig, {{"Style", "text"},
                      {"Position", rt::Value::row({10, 298, 270, 20})},
                      {"HorizontalAlignment", "center"},
                      {"FontSize", 12},
                      {"Tag", "date"},
                      {"TooltipString",
                       "Use +/- keys to change year by unit step. Use y key to set the year"}});
  hg::uicontrol(fig, {{"Style", "pushbutton"},
                      {"Position", rt::Value::row({10, 300, 20, 20})},
                      {"TooltipString", "Previous year"},
                      {"CData", picture("icon16_leftarrowblack")},
                      {"Callback", "SetDate('previousyear')"}});
  hg::uicontrol(fig, {{"Style", "pushbutton"},
                      {"Position", rt::Value::row({30, 300, 20, 20})},
                      {"TooltipString", "Next year"},
                      {"CData", picture("icon16_rightarrowblack")},
                      {"Callback", "SetDate('nextyear')"}});
  hg::uicontrol(fig, {{"Style", "pushbutton"},
                      {"Position", rt::Value::row({290 - 30, 300, 20, 20})},
                      {"TooltipString", "Validate current date"},
                      {"CData", picture("icon16_return")},
                      {"Callback", "SetDate('validate')"}});
  // The 40-pixel column step is the one updateCalendar uses for the day buttons, which keeps
  // headings and days aligned.
  for (std::size_t j = 0; j < kWeekdays.size(); ++j)
    hg::uicontrol(fig, {{"Style", "text"},
                        {"Position", rt::Value::row({10 + 40.0 * j, 190, 30, 20})},
                        {"String", kWeekdays[j]},
                        {"HorizontalAlignment", "center"}});
}

// Rebuilds the month and day buttons from the stored date. It also deletes the button whose
// callback is running, so callers read what they need from that button first.
void updateCalendar(hg::Handle fig) {
  std::vector<hg::Handle> old = hg::findall(fig, {{"Tag", rt::Value("day")}});
  for (hg::Handle h : hg::findall(fig, {{"Tag", rt::Value("month")}})) old.push_back(h);
  hg::delete_objects(old);

  const double year = appnumber(fig, "year");
  const double month = appnumber(fig, "month");
  // Shortens the day to the month's length and stores it: 31 January followed by a change to
  // February 2023 becomes the 28th, and stays the 28th when March is chosen next.
  const double day = std::min(appnumber(fig, "day"), days_in_month(year, month));
  hg::setappdata(fig, "day", rt::Value(day));

  std::vector<hg::Handle> months;
  // Two rows of six, filled in month order, so month m ends up at months[m - 1].
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 6; ++j)
      months.push_back(
          hg::uicontrol(fig, {{"Style", "togglebutton"},
                              {"Position", rt::Value::row({15 + 45.0 * j, 260 - 30.0 * i, 35, 20})},
                              {"String", kMonths[6 * i + j]},
                              {"Tag", "month"},
                              {"Callback", "SetDate('changemonth')"}}));
  const rt::Matrix weeks = calendar2(year, month);
  // NaN is not a handle, so the highlighting below skips it if no day button matches.
  hg::Handle chosen_day = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t i = 0; i < weeks.rows; ++i)
    for (std::size_t j = 0; j < 7; ++j) {
      const double d = weeks(i, j);
      // A zero marks a cell outside the month and gets no button.
      if (d == 0) continue;
      const hg::Handle h =
          hg::uicontrol(fig, {{"Style", "togglebutton"},
                              {"Position", rt::Value::row({10 + 40.0 * j, 160 - 30.0 * i, 30, 20})},
                              {"String", rt::sprintf("%i", {d})},
                              {"Tag", "day"},
                              {"Callback", "SetDate('changeday')"}});
      // The day was limited to this month above, so one of the cells matches a whole-numbered day.
      if (d == day) chosen_day = h;
    }
  const rt::Value selected = kSelectColor;
  hg::set(months, "Value", 0);
  hg::set(months, "ForegroundColor", kBlack);
  for (hg::Handle h : {months[static_cast<std::size_t>(month) - 1], chosen_day})
    if (hg::ishandle(h))
      hg::set(h, {{"Value", 1}, {"BackgroundColor", selected}, {"ForegroundColor", kWhite}});
  hg::set(hg::findall(fig, {{"Tag", rt::Value("date")}}), "String", date_text(year, month, day));
}

// "y": the year typed in the input dialog; nothing for a cancel or a text that is no number.
std::optional<double> askYear(double year) {
  // The dialog starts with the current year filled in.
  const rt::Value answer = inputdialog(rt::Value("Year:"), "Set current year", rt::Value(1.0),
                                       rt::Value::cellstr({rt::sprintf("%i", {year})}));
  if (!answer.is_cell() || answer.isempty()) return std::nullopt;
  const rt::Str2Num n = rt::str2numfinite(answer.cell_at(0).str());
  // Exactly one number is accepted; text holding several values is refused like text that is no
  // number.
  if (!n.ok || n.values.size() != 1) {
    refusetypednumber(answer.cell_at(0).str());
    return std::nullopt;
  }
  // The year is kept whole: 2024.6 becomes 2025.
  return rt::round(n.values[0]);
}

// "p": the shown window as a PackBits TIFF named by the user (the save dialog gives ".tif").
void printMonth(hg::Handle fig) {
  const double year = appnumber(fig, "year");
  const double month = appnumber(fig, "month");
  // March 2024 is proposed as "Mar2024.tif".
  const std::string proposed =
      rt::sprintf("%s%i.tif", {kMonths[static_cast<std::size_t>(month) - 1], year});
  const FileChoice c = uiputfile(rt::Value("*.tif"), "Print this month", proposed);
  if (c.cancelled()) return;
  // The picture is taken after the save dialog has returned, so a cancelled choice captures
  // nothing.
  writepicture(getframe(fig), (std::filesystem::path(c.folder.str()) / c.name.str()).string());
}

// Handles every key press in the window, not just the year keys. A key with no meaning here leaves
// the year as it is and still redraws the calendar.
void changeYear(hg::Handle fig) {
  const std::string ch = hg::get(fig, "CurrentCharacter").str();
  // A key that yields no character counts as 0. The unsigned cast keeps bytes above 127 from
  // becoming negative codes.
  const int code = ch.empty() ? 0 : static_cast<unsigned char>(ch[0]);
  double year = appnumber(fig, "year");
  // Escape deletes the whole figure, including the marker setdate waits on, so setdate returns no
  // date.
  if (code == 27) {
    hg::delete_object(fig);
    return;
  }
  if (code == '+') {
    year += 1;
  } else if (code == '-') {
    year -= 1;
  } else if (code == 'y') {
    const std::optional<double> typed = askYear(year);
    // A cancelled or refused entry leaves both the year and the display untouched.
    if (!typed) return;
    year = *typed;
  } else if (code == 'p') {
    printMonth(fig);
    return;
  }
  hg::setappdata(fig, "year", rt::Value(year));
  updateCalendar(fig);
}

// Registered whenever it is missing, not once in a run: the router can be put back as it was
// before the calendar first opened.
void registerCalendar() {
  // Passes the first argument on as the action name; a call without arguments does nothing.
  const hg::Dispatcher d = [](const std::vector<rt::Value>& args) -> rt::Value {
    if (!args.empty()) setdate_action(args[0].str());
    return {};
  };
  // The controls carry "SetDate(...)"; program code calls it by its lower-case name.
  for (const char* name : {"SetDate", "setdate"})
    if (!hg::has_dispatcher(name)) hg::register_dispatcher(name, 1, d);
}

}  // namespace

// Returns the month as rows of seven days from Monday to Sunday, with zeros outside the month. The
// negated range test also turns away a NaN month, for which both comparisons are false.
rt::Matrix calendar2(double Y, double M) {
  // The month is checked as given, before it is truncated: 12.5 is no month.
  if (!(M >= 1 && M <= 12)) throw rt::RuntimeError("M must contain values between 1 and 12.");
  // Fractions are dropped towards zero, so the year 2024.9 is treated as 2024.
  Y = rt::fix(Y);
  M = rt::fix(M);
  // Weekday of the 1st, Sunday = 1: its position in a 7x7 table of weeks from Monday is 6 + w.
  const int w = rt::dates::weekday(rt::dates::datenum(Y, M, 1));
  // 1 March 2024 is a Friday, so w = 6 and k = 12: index 11 in the table below, which is the
  // second week, fifth column. A Sunday gives k = 7, the last cell of the first week.
  const int k = 6 + w;
  const int d = static_cast<int>(days_in_month(Y, M));
  // Seven weeks are enough: a 31-day month starting on a Saturday has k = 13 and ends at index 42.
  std::vector<double> table(49, 0.0);  // row-major weeks
  for (int day = 1; day <= d; ++day) table[static_cast<std::size_t>(k - 1 + day - 1)] = day;
  rt::Matrix out;
  for (std::size_t i = 0; i < 7; ++i) {
    const std::vector<double> week(table.begin() + 7 * i, table.begin() + 7 * i + 7);
    // Weeks without a day are left out, so the result has four to six rows. The first table row
    // survives only if the month starts on a Sunday.
    bool any = false;
    for (double v : week) any = any || v != 0;
    if (any) out.append_row(week);
  }
  return out;
}

// Uses just the year and month of the date number; the day and time play no part.
rt::Matrix calendar2(double datenumber) {
  const std::array<double, 6> v = rt::dates::datevec(datenumber);
  return calendar2(v[0], v[1]);
}

rt::Matrix calendar2() {
  return calendar2(rt::dates::now());
}

void printcalendar2(double Y, double M, std::FILE* out) {
  // Comes first because it throws for a month outside 1 to 12, before the month is used as an
  // index below.
  const rt::Matrix weeks = calendar2(Y, M);
  // Adding 10000 and keeping the last four digits pads with zeros: 987 becomes 10987 and prints as
  // "0987".
  const std::string year = rt::sprintf("%.0f", {rt::fix(Y) + 10000});
  rt::fprintf(out, "                   %s %s\n",
              {kMonths[static_cast<std::size_t>(rt::fix(M)) - 1], year.substr(year.size() - 4)});
  rt::fprintf(out, "    Mo    Tu    We    Th    Fr    Sa    Su\n");
  for (std::size_t i = 0; i < weeks.rows; ++i) {
    // Cells outside the month are printed as 0, not left blank.
    for (std::size_t j = 0; j < 7; ++j) rt::fprintf(out, "%6i", {weeks(i, j)});
    rt::fprintf(out, "\n");
  }
}

// Shows the calendar and blocks until the user validates a date or the window goes away. Empty
// text stands for today; the result is empty when the window was closed without validating.
std::optional<CalendarDate> setdate(const std::string& datet_in) {
  const std::string datet =
      datet_in.empty() ? rt::dates::datestr(std::floor(rt::dates::now()), "dd-mmm-yyyy") : datet_in;
  // Parsed before any window exists, so text that is no date throws without leaving a figure
  // behind.
  const std::array<double, 3> ymd = parse_date(datet);
  registerCalendar();

  const hg::Handle fig = hg::figure({{"Visible", "off"},
                                     {"Name", "Calendar"},
                                     {"Tag", "SetDate"},
                                     {"Units", "pixels"},
                                     {"Position", rt::Value::row({1, 1, 290, 330})},
                                     {"WindowStyle", "modal"},
                                     {"Resize", "off"},
                                     {"MenuBar", "none"},
                                     {"NumberTitle", "off"},
                                     {"Color", kWindowColor},
                                     {"PaperPositionMode", "auto"},
                                     {"KeyPressFcn", "SetDate('changeyear')"},
                                     {"DefaultUicontrolHitTest", "off"},
                                     {"DefaultUicontrolFontName", "arial"},
                                     {"DefaultUicontrolFontSize", 10},
                                     {"DefaultUicontrolFontAngle", "normal"},
                                     {"DefaultUicontrolFontWeight", "light"},
                                     {"DefaultUicontrolForegroundColor", kBlack},
                                     {"DefaultUicontrolBackgroundColor", kWindowColor},
                                     {"DefaultUicontrolInterruptible", "off"},
                                     {"DefaultUicontrolBusyAction", "queue"}});
  hg::movegui(fig, "center");
  seticonfile(fig, "calendar.ico");
  buildCalendar(fig);
  // The three values must be stored before updateCalendar, which reads them all.
  hg::setappdata(fig, "year", rt::Value(ymd[0]));
  hg::setappdata(fig, "month", rt::Value(ymd[1]));
  hg::setappdata(fig, "day", rt::Value(ymd[2]));
  hg::setappdata(fig, "SelectColor", kSelectColor);
  updateCalendar(fig);
  // An invisible control that serves as the signal to stop waiting. Validating deletes it alone
  // and leaves the figure and its date readable; closing the window deletes it along with the
  // figure.
  const hg::Handle marker =
      hg::uicontrol(fig, {{"Style", "text"}, {"Tag", "temp"}, {"Visible", "off"}});
  hg::set(fig, "Visible", "on");
  hg::waitfor(marker);

  // A figure that is gone means the dialog was left without validating.
  if (!hg::ishandle(fig)) return std::nullopt;
  CalendarDate r;
  r.Y = appnumber(fig, "year");
  r.M = appnumber(fig, "month");
  r.D = appnumber(fig, "day");
  r.datet = date_text(r.Y, r.M, r.D);
  // Day of the year: day 0 of January is the day before the 1st, so 1 January gives 1 and 1 March
  // 2024 gives 31 + 29 + 1 = 61.
  r.nD = rt::dates::datenum(r.Y, r.M, r.D) - rt::dates::datenum(r.Y, 1, 0);
  // Validating removes just the marker, so the modal window has to be deleted here.
  hg::delete_object(fig);
  return r;
}

// Carries out the actions named in the calendar's callbacks. Outside a callback there is no
// calendar window to act on and the call does nothing.
void setdate_action(std::string_view action) {
  const hg::Handle fig = hg::gcbf();
  if (!hg::ishandle(fig)) return;
  const hg::Handle h = hg::gcbo();
  if (action == "update") {
    updateCalendar(fig);
  } else if (action == "validate") {
    // Removing the marker ends the wait in setdate, which then reads the date and deletes the
    // window.
    hg::delete_objects(hg::findall(fig, {{"Tag", rt::Value("temp")}}));
  } else if (action == "changeday") {
    // The label is the button's only record of its day, and it is read before updateCalendar
    // deletes the button.
    const std::optional<double> d = digits(hg::get_string(h, "String"));
    if (!d) return;
    hg::setappdata(fig, "day", rt::Value(*d));
    updateCalendar(fig);
  } else if (action == "changemonth") {
    // Copied before the redraw removes the clicked button. The label is one of kMonths, so its
    // position there gives the month number.
    const std::string name = hg::get_string(h, "String");
    for (std::size_t i = 0; i < kMonths.size(); ++i)
      if (name == kMonths[i]) hg::setappdata(fig, "month", rt::Value(static_cast<double>(i + 1)));
    updateCalendar(fig);
  } else if (action == "previousyear" || action == "nextyear") {
    // Hidden and shown again so that it gives up the keyboard focus to the window.
    hg::set(h, "Visible", "off");
    hg::set(h, "Visible", "on");
    // The month and day are kept, except that updateCalendar turns 29 February into the 28th when
    // the new year is not a leap year.
    hg::setappdata(fig, "year",
                   rt::Value(appnumber(fig, "year") + (action == "nextyear" ? 1 : -1)));
    updateCalendar(fig);
  } else if (action == "changeyear") {
    changeYear(fig);
  }
}

}  // namespace gn
