#include "maps/periodactions.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "config/texthelpers.hpp"
#include "maps/periodeditor.hpp"
#include "maps/periodrules.hpp"
#include "maps/resets.hpp"
#include "ui/tempedit.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/dates.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "solar/calendar.hpp"
#include "solar/daynumbering.hpp"
#include "ui/appdata.hpp"
#include "ui/controlsizing.hpp"
#include "ui/dispatchguard.hpp"
#include "ui/inputdialog.hpp"

namespace gn {

namespace {

// What an action of the editor works on: the editor, its main window and the period as the
// action changes it, written back by the closing steps.
struct EditPE {
  hg::Handle fig = 0, hhel = 0;
  PeriodRecord p;
  double icut = 12;
};

void setkey(hg::Handle hhel, const char* name, double v) { hg::setappdata(hhel, name, v); }

// The centre rule on the period, the period written to the main window, the editor refreshed.
void closingsteps(const EditPE& e, PeriodRecord p) {
  const double N = appnumber(e.hhel, "OneDayPeriod");
  if (centreperiod(p, N) != N) setkey(e.hhel, "OneDayPeriod", 1);
  storeperiod(e.hhel, p);
  updatePE(e.fig);
}

// The day number of a date chosen in the calendar, opened on day `d`; nothing when the
// calendar was closed without a date. The calendar's year plays no part.
std::optional<double> calendarday(double d, double icut) {
  const std::string today = rt::dates::datestr(std::floor(rt::dates::now()), "dd-mmm-yyyy");
  const std::optional<CalendarDate> c =
      setdate(stringdate(d, icut) + today.substr(today.size() - 5));
  if (!c || c->datet.empty()) return std::nullopt;
  return valuedate(c->M, c->D, icut);
}

// The length typed in the period-length dialog; nothing when cancelled or not a number.
std::optional<double> askperiodlength(double N) {
  const rt::Value answer =
      inputdialog(rt::Value::cellstr({"Period length (days):"}), "One day period", rt::Value(1.0),
                  rt::Value::cellstr({rt::num2str(N)}));
  if (!answer.is_cell() || answer.isempty()) return std::nullopt;
  return periodlength(answer.cell_at(0).str());
}

// The hour typed over the text control `h`; nothing (and a message) when the text is no hour.
std::optional<double> typedhour(const EditPE& e, hg::Handle h) {
  const std::optional<std::string> t = typedvalue(e.fig, h, hg::get_string(h, "String"));
  if (!t) return std::nullopt;
  const std::optional<double> hour = decodhour(*t);
  if (!hour) refusetyped(*t, kTypedHour);
  return hour;
}

void toggleproperty(const EditPE& e, const char* field, std::initializer_list<const char*> tags) {
  rt::Value props = getappdata1(e.hhel, "IsochronalProperties");
  const double v = 1 - getfield1(props, field).scalar();
  props.field_ref(field) = v;
  hg::setappdata(e.hhel, "IsochronalProperties", props);
  const hg::Handle ax = getappdata1(e.fig, "axes").scalar();
  for (const char* tag : tags)
    hg::set(hg::findall(ax, {{"Tag", rt::Value(tag)}}), "Visible", v == 1 ? "on" : "off");
}

// A centred block of days starting from the former centre day, with the cut month `icut`.
void centredblock(EditPE& e, double N, double icut, double day) {
  setkey(e.hhel, "OneDayPeriod", N);
  e.p.date1 = e.p.date2 = day;
  setkey(e.hhel, "DateCutPeriod", icut);
  DrawPE(e.fig);
}

// The action of a tag; false when it ended early (nothing to write).
bool act(EditPE& e, const std::string& ta, hg::Handle h) {
  PeriodRecord& p = e.p;
  const double N = appnumber(e.hhel, "OneDayPeriod");
  if (ta == "altitude") {
    setaltitude(e.hhel);
  } else if (ta == "preFS") {
    setkey(e.hhel, "FortranGridSizeIso", hg::get_double(h, "UserData") / 60);
  } else if (ta == "grid") {
    toggleproperty(e, "grid", {"hourline", "dateline"});
  } else if (ta == "sunheight") {
    toggleproperty(e, "sunheight", {"sunheight"});
  } else if (ta == "heure1" || ta == "heure2") {
    const std::optional<double> t = typedhour(e, h);
    if (!t) return false;
    std::tie(p.hour1, p.hour2) =
        ta == "heure1" ? CheckHourPE(*t, p.hour2) : CheckHourPE(p.hour1, *t);
  } else if (ta == "date1") {
    const std::optional<double> d = calendarday(p.date1, e.icut);
    if (!d) return false;
    if (N == 0)
      std::tie(p.date1, p.date2) = CheckDatePE(*d, p.date2);
    else
      p.date1 = p.date2 = *d;
  } else if (ta == "date2") {
    if (N == 0) {
      const std::optional<double> d = calendarday(p.date2, e.icut);
      if (!d) return false;
      std::tie(p.date1, p.date2) = CheckDatePE(p.date1, *d);
    } else {
      const std::optional<double> n = askperiodlength(N);
      if (!n) return false;
      setkey(e.hhel, "OneDayPeriod", *n);
    }
  } else if (ta == "datecut") {
    setkey(e.hhel, "DateCutPeriod", e.icut == 6 ? 12 : 6);
    DrawPE(e.fig);
  } else if (ta == "oneday") {
    if (N == 0) {
      p.date2 = p.date1;
      setkey(e.hhel, "OneDayPeriod", 1);
    } else {
      std::tie(p.date1, p.date2) = CheckDatePE(p.date1, p.date1 + 9);
      setkey(e.hhel, "OneDayPeriod", 0);
    }
  } else if (ta == "year") {
    p.date1 = 0;
    p.date2 = 365;
    setkey(e.hhel, "OneDayPeriod", 0);
  } else if (const std::optional<SeasonPreset> s = seasonpreset(ta)) {
    centredblock(e, std::max(1.0, N), s->icut, s->day);
  } else if (ta == "oneday1" || ta == "oneday7" || ta == "oneday31") {
    centredblock(e, std::stod(ta.substr(6)), e.icut, p.date1);
  } else if (const std::optional<std::pair<double, double>> hours = hourpreset(ta)) {
    std::tie(p.hour1, p.hour2) = *hours;
  }
  return true;
}

void keyPE(hg::Handle fig) {
  // While a temporary edit field is open, Escape only cancels that field.
  if (tempedit_guard(fig)) return;
  const std::string c = hg::get_string(fig, "CurrentCharacter");
  if (!c.empty() && c[0] == 27) hg::request_close(fig);
}

// The pointer in chart coordinates, the hour within the day.
std::pair<double, double> pointer(hg::Handle fig) {
  const rt::Value cp = hg::get(getappdata1(fig, "axes").scalar(), "CurrentPoint");
  return {std::clamp(cp.at(0, 0), 0.0, 24.0), cp.at(0, 1)};
}

double quarter(double x) { return rt::round(4 * x) / 4; }

// A range [a, b] moved back inside [0, top] without changing its length.
void keepinside(double& a, double& b, double top) {
  if (a < 0) {
    b -= a;
    a = 0;
  } else if (b > top) {
    a += top - b;
    b = top;
  }
}

}  // namespace

void setPE() {
  const hg::Handle fig = hg::gcbf();
  const hg::Handle h = hg::gcbo();
  if (!hg::ishandle(fig)) return;
  if (h == fig) {
    keyPE(fig);
    return;
  }
  EditPE e{fig, getappdata1(fig, "handleGnomara").scalar(), {}, 12};
  e.p = periodof(e.hhel);
  e.icut = appnumber(e.hhel, "DateCutPeriod");
  if (hg::type_of(h) == "uicontrol" && hg::get_string(h, "Style") != "slider") {
    releasefocusuicontrol(h);
  }
  if (act(e, hg::get_string(h, "Tag"), h)) closingsteps(e, e.p);
}

void movePE() {
  const hg::Handle fig = hg::gcbf();
  const hg::Handle hhel = getappdata1(fig, "handleGnomara").scalar();
  const double N = appnumber(hhel, "OneDayPeriod");
  auto [x, y] = pointer(fig);
  y = std::clamp(y - chartoffset(appnumber(hhel, "DateCutPeriod")), 0.0, 365.0);
  PeriodRecord p = periodof(hhel);
  const std::string tag = hg::get_string(hg::gco(), "Tag");
  if (tag == "limitG") {
    p.hour1 = quarter(std::min(x, p.hour2 - 0.5));
  } else if (tag == "limitD") {
    p.hour2 = quarter(std::max(x, p.hour1 + 0.5));
  } else if (tag == "limitB") {
    p.date1 = rt::round(N == 0 ? std::min(y, p.date2) : y);
    if (N != 0) p.date2 = p.date1;
  } else if (tag == "limitH") {
    p.date2 = rt::round(N == 0 ? std::max(y, p.date1) : y);
    if (N != 0) p.date1 = p.date2;
  }
  storeperiod(hhel, p);
  updatePE(fig);
}

void movePEA() {
  const hg::Handle fig = hg::gcbf();
  const hg::Handle hhel = getappdata1(fig, "handleGnomara").scalar();
  const double o = chartoffset(appnumber(hhel, "DateCutPeriod"));
  auto [x, y] = pointer(fig);
  y = std::clamp(y, o, 365 + o);
  const rt::Value last = getappdata1(fig, "lastcp");
  hg::setappdata(fig, "lastcp", rt::Value::row({x, y}));
  const double dx = quarter(x - last[0]), dy = rt::round(y - last[1]);
  PeriodRecord p = periodof(hhel);
  p.hour1 += dx;
  p.hour2 += dx;
  p.date1 += dy;
  p.date2 += dy;
  // The period keeps its length against either end of the day and of the year.
  keepinside(p.hour1, p.hour2, 24);
  keepinside(p.date1, p.date2, 365);
  storeperiod(hhel, p);
  updatePE(fig);
}

void endmovePE() {
  const hg::Handle fig = hg::gcbf();
  EditPE e{fig, getappdata1(fig, "handleGnomara").scalar(), {}, 12};
  closingsteps(e, periodof(e.hhel));
}

}  // namespace gn
