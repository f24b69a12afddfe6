/*
 * Changes the site, date and hour of the model in the current window, from sliders, menu presets
 * and typed answers. Handlers sit in the command table under their control's tag; they turn their
 * input into a latitude, a declination (tauS) or an hour angle (sigmaS) and store it in the
 * window's application data. The value must be stored before its chain runs, because the chain
 * gets nothing but the window and refreshes sliders and shadows from there. Date and hour limit
 * each other, so setting one reads the other back from the window. A handler that finds no usable
 * value returns After::Return before it stores anything.
 */
#include "commands/sitecommands.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "app/controlsrefresh.hpp"
#include "app/objectsmenu.hpp"
#include "app/plangrid.hpp"
#include "config/siterange.hpp"
#include "config/texthelpers.hpp"
#include "config/towndb.hpp"
#include "config/windows/townseditor.hpp"
#include "maps/resets.hpp"
#include "maps/shadows.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/dates.hpp"
#include "platform/runtime/format.hpp"
#include "solar/calendar.hpp"
#include "solar/daynumbering.hpp"
#include "solar/sunup.hpp"
#include "sunchart/sunstatechains.hpp"
#include "ui/appdata.hpp"
#include "ui/inputdialog.hpp"

namespace gn {
namespace {

// Gregorian rule on a year cut to a whole number: 2024 and 2000 are leap years, 1900 is not.
bool isleap(double y) {
  const long n = static_cast<long>(y);
  return (n % 4 == 0 && n % 100 != 0) || n % 400 == 0;
}

// Follows a stored latitude. The stereography projection also needs its values and maps reset,
// which a change of date or hour does not ask for.
void latitude_chain(hg::Handle hfig) {
  updatesl(hfig);
  updateshadows(hfig);
  if (getappdata1(hfig, "ProjectionType").str() == "stereography") {
    resetvalues(hfig);
    resetmaps(hfig);
  }
}

// Follows a stored date or hour: sliders first, then shadows, whatever the projection.
void datetime_chain(hg::Handle hfig) {
  updatesdt(hfig);
  updateshadows(hfig);
}

// An empty `ville` clears the town name, since a latitude from the slider or the keyboard belongs
// to no town. The altitude stays as it was.
void set_latitude(hg::Handle hfig, double latitude, const std::string& ville) {
  hg::setappdata(hfig, "Latitude", rt::Value(latitude));
  hg::setappdata(hfig, "Ville", ville.empty() ? rt::Value::empty_string() : rt::Value(ville));
  latitude_chain(hfig);
  markmodified(hfig);
}

// Every command that sets the date stores it here: limited to the dates on which the sun is up
// at the present hour, whatever gave it (a slider whose ends are stale, a calendar day, a preset).
void set_declination(hg::Handle hfig, double tau) {
  // The hour stays and the date gives way here; set_hourangle does the reverse. A caller that
  // wants its date kept must therefore store a fitting hour first, as declination_preset does.
  tau = declinationathour(appnumber(hfig, "Latitude"), appnumber(hfig, "sigmaS"), tau);
  hg::setappdata(hfig, "tauS", rt::Value(tau));
  datetime_chain(hfig);
  markmodified(hfig);
}

// Every command that sets the hour stores it here: limited to the day's dawn and dusk, the ends
// the time slider is given for the present date.
void set_hourangle(hg::Handle hfig, double sigma) {
  // Read against the stored date, so a caller that changes both must store the date before it
  // comes here.
  sigma = hourangleinday(appnumber(hfig, "Latitude"), appnumber(hfig, "tauS"), sigma);
  hg::setappdata(hfig, "sigmaS", rt::Value(sigma));
  datetime_chain(hfig);
  markmodified(hfig);
}

hg::Handle control(const CommandContext& c, std::string_view tag) {
  return c.handles.field(tag).scalar();
}

// Takes latitude, name and altitude from the town database. It runs the latitude steps itself
// rather than through latitude_chain, because the altitude, the latitude and town read-out and the
// town list are brought up to date between the shadows and the map resets.
After town(const CommandContext& c, const std::string& name, bool list_changed) {
  const std::optional<Town> t = loadtowndb(name);
  // An unknown name leaves here, before any key of the window has changed.
  if (!t) return After::Return;
  hg::setappdata(c.hfig, "Latitude", rt::Value(t->latitude));
  hg::setappdata(c.hfig, "Ville", rt::Value(name));
  updatesl(c.hfig);
  updateshadows(c.hfig);
  hg::setappdata(c.hfig, "Altitude", rt::Value(t->altitude));
  updatelatitudeville(c.hfig);
  // The town editor can change the list, so its command asks for the menu to be rebuilt; a pick
  // from the menu itself does not.
  if (list_changed) listoftowns(c.hfig);
  if (getappdata1(c.hfig, "ProjectionType").str() == "stereography") {
    resetvalues(c.hfig);
    resetmaps(c.hfig);
  }
  markmodified(c.hfig);
  return After::Refresh;
}

After typed_latitude(const CommandContext& c) {
  const rt::Value answer =
      inputdialog(rt::Value("Latitude (°):"), "Latitude", rt::Value(1.0),
                  rt::Value::cellstr({convertl2dmh(appnumber(c.hfig, "Latitude"))}));
  // A cancelled dialog gives an empty value, which has no first cell to read.
  if (answer.isempty()) return After::Return;
  const std::optional<double> latitude = typedlatitude(answer.cell_at(0).str());
  if (!latitude) return After::Return;
  set_latitude(c.hfig, *latitude, {});
  return After::Refresh;
}

// Shared end of the calendar and "currentdate" commands. `daynumber` counts in a year of 365 days,
// so both callers pass theirs through daynumber365 first.
After date_of_day(const CommandContext& c, double daynumber) {
  set_declination(c.hfig, jourtau(daynumber));
  return After::Refresh;
}

// The model keeps a declination and no year, so the date proposed to the calendar is the day and
// month of the present text with the clock's year added.
After calendar_date(const CommandContext& c) {
  const std::string proposed =
      textedateheure(appnumber(c.hfig, "tauS"), appnumber(c.hfig, "sigmaS")).substr(0, 6) + "-" +
      rt::dates::datestr(rt::dates::now(), "yyyy");
  const std::optional<CalendarDate> d = setdate(proposed);
  // Closing the calendar without a date leaves the model unchanged.
  if (!d || d->datet.empty()) return After::Return;
  return date_of_day(c, daynumber365(d->Y, d->M, d->nD));
}

After declination_preset(const CommandContext& c) {
  static const std::map<std::string, double> presets = {{"Spring equinox", 0},
                                                        {"Summer solstice", 23.5},
                                                        {"Autumnal equinox", 0},
                                                        {"Winter solstice", -23.5}};
  const auto it = presets.find(labelof(c.hb));
  if (it == presets.end()) return After::Return;
  // The hour comes within the new day first; the date is then limited at that hour.
  const double sigma =
      hourangleinday(appnumber(c.hfig, "Latitude"), it->second, appnumber(c.hfig, "sigmaS"));
  // set_declination reads this key back, so it must be stored first. With latitude 45, hour -170
  // and "Winter solstice", the hour moves up to that day's dawn and the date can then stay at
  // -23.5; with -170 still stored, the date would be limited at an hour when the sun is down on
  // that day.
  hg::setappdata(c.hfig, "sigmaS", rt::Value(sigma));
  set_declination(c.hfig, it->second);
  return After::Refresh;
}

// Limits the typed hour twice: to the ends of the time slider while reading it, then to the dawn
// and dusk of the stored date in set_hourangle.
After typed_time(const CommandContext& c) {
  const hg::Handle slider = control(c, "timeslider");
  const double lo = hg::get_double(slider, "Min");
  const double hi = hg::get_double(slider, "Max");
  const std::string now = textedateheure(appnumber(c.hfig, "tauS"), appnumber(c.hfig, "sigmaS"));
  // The text holds the date, a blank and the time; the part after the first blank is proposed.
  // Without a blank the field starts empty.
  const std::size_t blank = now.find(' ');
  const std::string shown = blank == std::string::npos ? std::string() : now.substr(blank + 1);
  const rt::Value answer = inputdialog(rt::Value("Time (hh:mm):"), "Set current time",
                                       rt::Value(1.0), rt::Value::cellstr({shown}));
  if (answer.isempty()) return After::Return;
  const std::optional<double> sigma = typedhourangle(answer.cell_at(0).str(), lo, hi);
  if (!sigma) return After::Return;
  set_hourangle(c.hfig, *sigma);
  return After::Refresh;
}

// Sends the clock's "HH:MM" through the same reader as a typed time. The reading counts as solar
// time, with no correction: 12:00 gives hour angle 0.
After clock_time(const CommandContext& c) {
  const hg::Handle slider = control(c, "timeslider");
  const std::optional<double> sigma =
      typedhourangle(rt::dates::datestr(rt::dates::now(), "HH:MM"), hg::get_double(slider, "Min"),
                     hg::get_double(slider, "Max"));
  if (!sigma) return After::Return;
  set_hourangle(c.hfig, *sigma);
  return After::Refresh;
}

// Sunrise and sunset are the slider's ends, so they suit the date for which the slider was last
// refreshed. "Noon" keeps the starting value 0, and another label changes nothing.
After time_preset(const CommandContext& c) {
  const std::string label = labelof(c.hb);
  const hg::Handle slider = control(c, "timeslider");
  double sigma = 0;
  if (label == "Sunrise")
    sigma = hg::get_double(slider, "Min");
  else if (label == "Sunset")
    sigma = hg::get_double(slider, "Max");
  else if (label != "Noon")
    return After::Return;
  set_hourangle(c.hfig, sigma);
  return After::Refresh;
}

}  // namespace

std::optional<double> typedlatitude(const std::string& answer) {
  // The number list is tried first, so "45 30" gives 45 and not 45.5; a text such as "45°30' S"
  // falls through to the degrees and minutes reader.
  if (const std::optional<double> l = rt::firstfinite(answer))
    return std::min(std::max(*l, kSiteLatitude.lo), kSiteLatitude.hi);
  const std::optional<double> l = convertdmh2l(answer);
  // The refusal is reported here with the expected form, so callers just leave when they get
  // nothing.
  if (!l) refusetyped(answer, TypedForm{kSiteLatitude.what, sitetypedform(kSiteLatitude)});
  return l;
}

// In 2024, 31 December is day 366 and becomes 365, and 1 March goes from 61 to 60. 29 February has
// month 2, so it keeps its 60.
double daynumber365(double year, double month, double daynumber) {
  return (isleap(year) && month >= 3) ? daynumber - 1 : daynumber;
}

std::optional<double> daynumber365(const std::string& ddmmyyyy) {
  // The parts are cut at fixed positions, so day and month need two digits: "1/1/2024" has 8
  // characters and is refused.
  if (ddmmyyyy.size() < 10) return std::nullopt;
  const std::optional<double> d = rt::firstfinite(ddmmyyyy.substr(0, 2));
  const std::optional<double> m = rt::firstfinite(ddmmyyyy.substr(3, 2));
  const std::optional<double> y = rt::firstfinite(ddmmyyyy.substr(6, 4));
  // The month check also keeps the loop below inside the table of lengths.
  if (!d || !m || !y || *m < 1 || *m > 12) return std::nullopt;
  static constexpr std::array<double, 12> lengths = {31, 28, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};
  double n = *d;
  // Adds the months before this one, with 29 February in a leap year: 01/03/2024 gives 1 + 31 + 29
  // = 61, which the last line turns into 60.
  for (int k = 1; k < static_cast<int>(*m); ++k)
    n += lengths[static_cast<std::size_t>(k - 1)] + ((k == 2 && isleap(*y)) ? 1 : 0);
  return daynumber365(*y, *m, n);
}

// The sun turns 15 degrees an hour and noon is 0: 13:30 gives 1.5 * 15 = 22.5 and 06:00 gives -90.
// `lo` must not exceed `hi`, otherwise `hi` is returned.
double hourangle(double hours, double minutes, double lo, double hi) {
  const double sigma = (hours + minutes / 60 - 12) * 15;
  return std::min(std::max(sigma, lo), hi);
}

std::optional<double> typedhourangle(const std::string& answer, double lo, double hi) {
  const std::size_t colon = answer.find(':');
  const std::optional<double> h =
      colon == std::string::npos ? std::nullopt : rt::firstfinite(answer.substr(0, colon));
  const std::optional<double> m =
      colon == std::string::npos ? std::nullopt : rt::firstfinite(answer.substr(colon + 1));
  if (!h || !m) {
    refusetyped(answer, kTypedTime);
    return std::nullopt;
  }
  return hourangle(*h, *m, lo, hi);
}

// Slider handlers return After::Return even when they have stored a value, so the button refresh
// does not follow a slider's move. The menu and dialog handlers return After::Refresh once their
// value is stored.
void addsitecommands(CommandTable& t) {
  t["latitudeslider"] = [](const CommandContext& c) {
    set_latitude(c.hfig, c.va.scalar(), {});
    hg::drawnow();
    return After::Return;
  };
  t["latitude"] = typed_latitude;
  t["preL"] = [](const CommandContext& c) {
    static const std::map<std::string, double> presets = {
        {"North Pole", 90}, {"Arctic circle", 66.5},        {"Tropic of Cancer", 23.5},
        {"Equator", 0},     {"Tropic of Capricorn", -23.5}, {"Antarctic circle", -66.5},
        {"South Pole", -90}};
    const std::string label = labelof(c.hb);
    const auto it = presets.find(label);
    if (it == presets.end()) return After::Return;
    // The preset's label takes the place of the town name, so the read-out can show "Equator".
    set_latitude(c.hfig, it->second, label);
    return After::Refresh;
  };
  t["preTOWN"] = [](const CommandContext& c) { return town(c, labelof(c.hb), false); };
  t["towns"] = [](const CommandContext& c) {
    const std::string name = towns(c.hfig);
    if (name.empty()) return After::Return;
    return town(c, name, true);
  };
  t["dateslider"] = [](const CommandContext& c) {
    set_declination(c.hfig, c.va.scalar());
    return After::Return;
  };
  t["date"] = calendar_date;
  t["currentdate"] = [](const CommandContext& c) {
    const std::optional<double> n =
        daynumber365(rt::dates::datestr(rt::dates::now(), "dd/mm/yyyy"));
    if (!n) return After::Return;
    return date_of_day(c, *n);
  };
  t["preD"] = declination_preset;
  t["timeslider"] = [](const CommandContext& c) {
    set_hourangle(c.hfig, c.va.scalar());
    return After::Return;
  };
  t["heure"] = typed_time;
  t["currenttime"] = clock_time;
  t["preT"] = time_preset;
}

}  // namespace gn
