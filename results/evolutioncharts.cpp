/*
 * Turns one energy evolution record into the picture of its window. evolutionview does the
 * numerical part: it checks the record, picks the matrices of the result type and cuts out the
 * series or surface of the mode, without touching the graphics. UpdateEE then clears the two axes,
 * draws that view, and sets limits, ticks, night zones and grid in that order, since the later
 * steps depend on the earlier ones. It takes the record and the handles from the app data of the
 * window and the settings from its main window, so callers must store changes there before they
 * ask for a redraw.
 */
#include "results/evolutioncharts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "colormaps/colorbar.hpp"
#include "config/durations.hpp"
#include "config/texthelpers.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "solar/dawndusk.hpp"
#include "solar/daynumbering.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

double number(const rt::Value& rec, std::string_view f) {
  return getfield1(rec, f).scalar();
}

// The record's numbers and matrices.
struct Record {
  // ijour and iheure count from 1, and dx is the length of one time step in hours. V and E hold
  // one row per day and one column per step.
  double x1, x2, y1, icut, ijour, iheure, alpha, dx;
  std::size_t nbg1, nbg2;
  rt::Matrix V, E;
};
// Reads the record and throws when V or E is not nbg2 x nbg1. The code below relies on this check
// when it uses one index for both matrices.
Record recordof(const rt::Value& p) {
  Record r{number(p, "x1"),
           number(p, "x2"),
           number(p, "y1"),
           number(p, "icut"),
           number(p, "ijour"),
           number(p, "iheure"),
           number(p, "alpha"),
           0,
           static_cast<std::size_t>(number(p, "nbg1")),
           static_cast<std::size_t>(number(p, "nbg2")),
           rt::Matrix::from_value(getfield1(p, "V")),
           rt::Matrix::from_value(getfield1(p, "E"))};
  // With x1 = 6, x2 = 18 and nbg1 = 24 a step lasts 0.5 h.
  r.dx = (r.x2 - r.x1) / double(r.nbg1);
  if (r.V.rows != r.nbg2 || r.V.cols != r.nbg1 || r.E.rows != r.nbg2 || r.E.cols != r.nbg1)
    throw rt::RuntimeError(
        "The energy evolution record does not match its numbers of days and steps.");
  // The selection is pulled into the record, so that taking 1 off for a zero-based index cannot go
  // below 0: a stored day 0 becomes 1, and day 40 of 30 becomes 30.
  r.ijour = std::clamp(r.ijour, 1.0, double(r.nbg2));
  r.iheure = std::clamp(r.iheure, 1.0, double(r.nbg1));
  return r;
}

// The energy accumulated within each day from M dx.
rt::Matrix accumulated(const rt::Matrix& M, double dx) {
  rt::Matrix C = M;
  for (std::size_t d = 0; d < M.rows; ++d) {
    double s = 0;
    // The sum restarts at 0 for each day, and each cell includes its own step. A row 2, 4 with dx
    // = 0.5 becomes 1, 3, so the last column holds the total of the day.
    for (std::size_t k = 0; k < M.cols; ++k) C(d, k) = (s += M(d, k) * dx);
  }
  return C;
}

// Pairs the cells by their position in the storage, so A and B must have the same size; recordof
// has checked that for V and E.
rt::Matrix elementwise(const rt::Matrix& A, const rt::Matrix& B, double (*f)(double, double)) {
  rt::Matrix C = A;
  for (std::size_t i = 0; i < C.data.size(); ++i) C.data[i] = f(A.data[i], B.data[i]);
  return C;
}
double loss(double v, double e) {
  return e - v;
}
double ratio(double v, double e) {
  // The lower bound on e avoids a division by zero where the maximum is 0, as with v = 0 and e =
  // 0, which gives 0. For v = 3 and e = 4 the result is 75.
  return 100 * v / std::max(e, 1e-6);
}

// The whole-record matrices of the actual and maximum series of a type (empty when none).
struct Matrices {
  rt::Matrix actual, maximum;
};
// An empty matrix stands for a series the type does not have, and row, column and dailymax turn it
// into an empty series. The default case serves type 16, with the energies accumulated from both
// matrices.
Matrices matricesof(const Record& r, int type) {
  switch (type) {
    case 10:
      return {r.V, {}};
    case 11:
      return {r.V, r.E};
    case 12:
      return {{}, r.E};
    case 13:
      return {elementwise(r.V, r.E, loss), {}};
    case 14:
      return {elementwise(r.V, r.E, ratio), {}};
    case 15:
      return {accumulated(r.V, r.dx), {}};
    default:
      return {accumulated(r.V, r.dx), accumulated(r.E, r.dx)};
  }
}

std::vector<double> row(const rt::Matrix& M, std::size_t d) {
  std::vector<double> v;
  if (M.data.empty()) return v;
  for (std::size_t k = 0; k < M.cols; ++k) v.push_back(M(d, k));
  return v;
}
std::vector<double> column(const rt::Matrix& M, std::size_t k) {
  std::vector<double> v;
  if (M.data.empty()) return v;
  for (std::size_t d = 0; d < M.rows; ++d) v.push_back(M(d, k));
  return v;
}
std::vector<double> dailymax(const rt::Matrix& M) {
  std::vector<double> v;
  if (M.data.empty()) return v;
  for (std::size_t d = 0; d < M.rows; ++d) {
    // Starting from minus infinity lets days with negative values, possible for a loss, keep their
    // true maximum. A NaN cell is passed over, because the comparison inside std::max is false for
    // it.
    double m = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < M.cols; ++k) m = std::max(m, M(d, k));
    v.push_back(m);
  }
  return v;
}

const char* titleof(int type) {
  switch (type) {
    case 10:
    case 11:
    case 12:
      return "Solar radiance";
    case 13:
      return "Loss of solar radiance";
    case 14:
      return "Lighted surface ratio";
    default:
      return "Cumulated solar energy";
  }
}
const char* unitof(int type) {
  // Types 10 to 13 are powers, 14 is a percentage, and 15 and 16 are energies.
  return type == 14 ? "%" : type >= 15 ? "kWh" : "kW";
}

// m is the result when v is empty or has no finite value, so callers passing minus infinity can
// recognise that case.
double greatest(const std::vector<double>& v, double m) {
  for (double x : v)
    if (std::isfinite(x)) m = std::max(m, x);
  return m;
}

}  // namespace

// Positions must match the abscissa given by evolutiondays: day counts for a full year, 1 to nbg2
// otherwise.
DayTicks evolutiondayticks(double nbg2, double y1, double icut) {
  DayTicks t;
  if (nbg2 >= 365) {
    const MonthTicks m = date21(icut);
    t.pos = m.jours;
    t.labels = m.st;
  } else if (nbg2 > 1) {
    // At least two days are present here, so nlab - 1 is not 0. For 31 days there are 11 ticks at
    // 1, 4, 7 and so on to 31; for 5 days the ticks are 1 to 5.
    const double nlab = std::min(11.0, nbg2);
    for (double i = 0; i < nlab; ++i) {
      const double p = std::round(1 + i * (nbg2 - 1) / (nlab - 1));
      t.pos.push_back(p);
      // Position 1 is day y1, hence the 1 taken off.
      t.labels.push_back(stringdate(y1 + p - 1, icut));
    }
  }
  return t;
}

std::vector<double> evolutiondays(double nbg2, double y1) {
  std::vector<double> x;
  const double first = nbg2 >= 365 ? y1 : 1;
  for (double i = 0; i < nbg2; ++i) x.push_back(first + i);
  return x;
}

EvolutionView evolutionview(const rt::Value& propE, double type0, double mode0) {
  const Record r = recordof(propE);
  EvolutionView v;
  // A one-day record has no evolution over days to show, so the requested mode gives way to the
  // single-day one.
  v.mode = r.nbg2 == 1 ? 1 : mode0;
  int type = static_cast<int>(type0);
  // A surface shows one matrix, so the pair of type 11 is reduced to its actual series, type 10.
  if (v.mode == 4 && type == 11) type = 10;
  // These are centres of steps, not their starts: with x1 = 6 and dx = 0.5 the first is 6 - 0.25 +
  // 0.5 = 6.25.
  for (std::size_t k = 1; k <= r.nbg1; ++k) v.hours.push_back(r.x1 - r.dx / 2 + double(k) * r.dx);
  v.unit = unitof(type);
  const std::string title = titleof(type);
  const Matrices m = matricesof(r, type);
  // The conversion to a zero-based column is valid because recordof has kept iheure at 1 or more.
  const auto ih = static_cast<std::size_t>(r.iheure) - 1;
  if (v.mode == 1) {
    v.abscissa = v.hours;
    const auto d = static_cast<std::size_t>(r.ijour) - 1;
    v.actual = row(m.actual, d), v.maximum = row(m.maximum, d);
    v.title = rt::sprintf("%s (%s)",
                          {rt::Value(title), rt::Value(stringdate(r.y1 + r.ijour - 1, r.icut))});
    return v;
  }
  if (v.mode == 4) {
    // An accumulated row stays at its total after the last power of the day. Cells whose own power
    // is 0 are therefore set back to 0, so the surface falls to the ground outside the lit hours.
    // Type 16 shows the maximum energy and tests E, while type 15 shows the actual energy and
    // tests V.
    if (type == 16) {
      v.surface = m.maximum;
      for (std::size_t i = 0; i < v.surface.data.size(); ++i)
        if (r.E.data[i] == 0) v.surface.data[i] = 0;
    } else {
      v.surface = m.actual;
      if (type == 15)
        for (std::size_t i = 0; i < v.surface.data.size(); ++i)
          if (r.V.data[i] == 0) v.surface.data[i] = 0;
    }
    v.title = title;
    return v;
  }
  v.abscissa = evolutiondays(double(r.nbg2), r.y1);
  if (v.mode == 2 || type >= 15) {
    v.actual = column(m.actual, ih), v.maximum = column(m.maximum, ih);
  } else if (type == 13 || type == 14) {
    // Loss and ratio are formed from the two daily peaks, not by taking the peak of the step
    // values. With a peak of 3 in V and 4 in E the loss is 1 and the ratio 75, even when the peaks
    // fall at different steps.
    const std::vector<double> mv = dailymax(r.V), me = dailymax(r.E);
    for (std::size_t d = 0; d < r.nbg2; ++d)
      v.actual.push_back(type == 13 ? loss(mv[d], me[d]) : ratio(mv[d], me[d]));
  } else {
    v.actual = dailymax(m.actual), v.maximum = dailymax(m.maximum);
  }
  v.title = v.mode == 2
                ? rt::sprintf("%s (at %s)", {rt::Value(title), rt::Value(hourstring2(v.hours[ih]))})
                : title + " (maximum for each day)";
  return v;
}

// For the types with a maximum series, that series alone sets the scale. The result is minus
// infinity when there is no finite value, which evolutionvalueaxis and UpdateEE replace by an axis
// up to 1.
double evolutionscale(const rt::Value& propE, double type) {
  const Matrices m = matricesof(recordof(propE), static_cast<int>(type));
  const int t = static_cast<int>(type);
  const rt::Matrix& M = (t == 11 || t == 12 || t == 16) ? m.maximum : m.actual;
  return greatest(M.data, -std::numeric_limits<double>::infinity());
}

ValueAxis evolutionvalueaxis(double vmax) {
  ValueAxis a;
  // This also catches the infinities and NaN that come from empty series; the logarithm below
  // needs a limit above 0.
  if (!std::isfinite(vmax) || vmax <= 0) {
    a.ymax = 1;
  } else {
    a.ymax = hg::auto_limits(0, vmax)[1];
  }
  // The tick step of the automatic limits: about five steps of 1, 2 or 5 times a power of 10.
  const double raw = a.ymax / 5;
  // p is the power of ten at or below the raw step. A limit of 7 gives raw = 1.4 and p = 1, so the
  // loop settles on 2 and the ticks are 0, 2, 4, 6.
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  // This value stays when even 5 p is too small: a limit of 35 gives raw = 7 and p = 1, hence a
  // step of 10. The factor 0.999 in the loop keeps a rounding error in raw from pushing the step
  // up to the next size.
  double step = 10 * p;
  for (double k : {1.0, 2.0, 5.0})
    if (k * p >= raw * 0.999) {
      step = k * p;
      break;
    }
  // The small margin keeps a tick that falls on the limit when the repeated additions drift
  // slightly above it, and the rounding brings each tick back to a multiple of the step.
  for (double t = 0; t <= a.ymax * (1 + 1e-9); t += step)
    a.ticks.push_back(std::round(t / step) * step);
  return a;
}

namespace {

// Handles are kept in the app data as plain numbers, so they are wrapped again here.
hg::Handle handlekey(hg::Handle hfig, const char* key) {
  return hg::Handle(getappdata1(hfig, key).scalar());
}

void check(hg::Handle h, bool on) {
  hg::set(h, "Checked", on ? "on" : "off");
}

// The items of a field of the handles record (one or several).
std::vector<hg::Handle> items(const rt::Value& handles, const char* field) {
  std::vector<hg::Handle> out;
  for (double h : getfield1(handles, field).to_doubles()) out.push_back(hg::Handle(h));
  return out;
}

// Axes not in use are pushed 10000 units to the left instead of being deleted. The sign of the
// left edge records their state, so repeated calls do not add up: 0.08 becomes -9999.92, stays
// there, and comes back to 0.08 when needed.
void place(hg::Handle ax, bool inuse) {
  rt::Value pos = hg::get(ax, "Position");
  double left = pos[0];
  if (inuse && left < 0) left += 10000;
  if (!inuse && left > 0) left -= 10000;
  pos.set(0, left);
  hg::set(ax, "Position", pos);
}

rt::Value colour(const rt::Value& A, const char* f) {
  return getfield1(A, f);
}

// The height 80 puts the text over the series, night zones and grid. On curves the maximum label
// lies up and left of its point and the actual one down and right, so they lean away from each
// other; the space in each format keeps the digits off the curve.
void energylabel(hg::Handle ax, double x, double y, double total, bool maximum, bool filled) {
  hg::PropList p = {
      {"Position", rt::Value::row({x, y, 80})},
      {"String", rt::sprintf(maximum ? "%.2f kWh " : " %.2f kWh", {rt::Value(total)})},
      {"FontName", "arial"},
      {"FontSize", 8.0},
      {"HitTest", "off"}};
  if (filled) {
    p.push_back({"HorizontalAlignment", "left"});
    p.push_back({"VerticalAlignment", "top"});
    p.push_back({"Color", rt::Value::row({1, 1, 1})});
    p.push_back({"FontWeight", "bold"});
  } else {
    p.push_back({"HorizontalAlignment", maximum ? "right" : "left"});
    p.push_back({"VerticalAlignment", maximum ? "bottom" : "top"});
    p.push_back({"Color", rt::Value::row({0, 0, 0})});
    p.push_back({"FontWeight", "normal"});
    p.push_back({"BackgroundColor", rt::Value::row({1, 1, 1})});
  }
  hg::text(ax, p);
}

// The first index whose value reaches share times the total (the last value).
std::size_t firstreaching(const std::vector<double>& s, double share) {
  // s must not be empty and must be accumulated, so that its last value is the total. For 1, 3, 6,
  // 8 and a share of 0.5 the target is 4 and the index 2; a total of 0 gives index 0.
  const double total = s.back();
  for (std::size_t k = 0; k < s.size(); ++k)
    if (s[k] >= share * total) return k;
  return s.size() - 1;
}

// The tags set here are the ones SetEE recognises, so opening a series with the mouse leads to the
// colour choice for that series.
void drawseries(hg::Handle ax, const EvolutionView& v, const rt::Value& A, int type) {
  const bool filled = getfield1(A, "aspect").scalar() == 2;
  const auto draw = [&](const std::vector<double>& s, bool maximum) {
    if (s.empty()) return;
    const char* tag =
        filled ? (maximum ? "max_surf" : "real_surf") : (maximum ? "max_curve" : "real_curve");
    const rt::Value c = colour(A, filled ? (maximum ? "max_color_surf" : "real_color_surf")
                                         : (maximum ? "max_color_curve" : "real_color_curve"));
    if (filled) {
      // A greater height lies in front in the flat view. The actual area of these types is put at
      // 20, over the maximum area at 10, which is drawn later and would otherwise cover it.
      const double level = !maximum && (type == 10 || type == 11 || type == 16) ? 20 : 10;
      // One point at height 0 is added at each end to close the polygon on the axis: hours 6.25 to
      // 17.75 start at (6.25, 0) and end at (17.75, 0).
      std::vector<double> x{v.abscissa.front()}, y{0};
      x.insert(x.end(), v.abscissa.begin(), v.abscissa.end());
      y.insert(y.end(), s.begin(), s.end());
      x.push_back(v.abscissa.back()), y.push_back(0);
      hg::patch(ax, {{"XData", rt::Value::column(x)},
                     {"YData", rt::Value::column(y)},
                     {"ZData", rt::Value::column(std::vector<double>(x.size(), level))},
                     {"FaceColor", c},
                     {"EdgeColor", "none"},
                     {"Tag", tag},
                     {"ButtonDownFcn", "eevol('object')"}});
    } else {
      hg::line(ax, {{"XData", rt::Value::row(v.abscissa)},
                    {"YData", rt::Value::row(s)},
                    {"ZData", rt::Value::row(std::vector<double>(s.size(), 0))},
                    {"Color", c},
                    {"LineStyle", "-"},
                    {"Tag", tag},
                    {"ButtonDownFcn", "eevol('object')"}});
    }
    // A total makes sense just for energies accumulated within one day, where the last point of
    // the series is the sum.
    if (v.mode != 1 || (type != 15 && type != 16)) return;
    // In filled charts the maximum label sits where 80 % of its total is reached and the actual
    // one at 50 %, which sets them apart. Curves use 50 % for both and shift the labels sideways
    // by 0.15 h instead.
    const std::size_t k = firstreaching(s, filled && maximum ? 0.8 : 0.5);
    const double shift = filled ? 0 : maximum ? -0.15 : 0.15;
    energylabel(ax, v.abscissa[k] + shift, s[k], s.back(), maximum, filled);
  };
  draw(v.actual, false);
  draw(v.maximum, true);
}

// axis is the letter that begins the property names, and labels must follow the order of pos, one
// for each position.
void setticks(hg::Handle ax, char axis, const std::vector<double>& pos,
              const std::vector<std::string>& labels) {
  const std::string a(1, axis);
  hg::set(ax, a + "Tick", rt::Value::row(pos));
  hg::set(ax, a + "TickLabel", rt::Value::cellstr(labels));
}

std::vector<std::string> hournumbers() {
  std::vector<std::string> l;
  for (int h = 0; h <= 24; ++h) l.push_back(std::to_string(h));
  return l;
}
std::vector<double> wholehours() {
  std::vector<double> h;
  for (int k = 0; k <= 24; ++k) h.push_back(k);
  return h;
}

// The zones run from 0 to h1 and from h2 to 24, so the axis must show the whole day. Height 50
// covers the series, which lie at 20 or below, but leaves the grid at 60 and the texts at 80
// visible.
void nightzones(hg::Handle ax, const rt::Value& A, double h1, double h2, double ymax) {
  const rt::Value c = colour(A, "nightcolor");
  for (const auto& [a, b] : {std::pair{0.0, h1}, std::pair{h2, 24.0}})
    hg::patch(ax, {{"XData", rt::Value::column({a, b, b, a})},
                   {"YData", rt::Value::column({0, 0, ymax, ymax})},
                   {"ZData", rt::Value::column({50, 50, 50, 50})},
                   {"FaceColor", c},
                   {"EdgeColor", "none"},
                   {"HitTest", "off"}});
  // The opposite rotations, with the bottom of the text on the boundary, make both hours extend
  // into their dark zone, where white can be read.
  for (const auto& [h, angle] : {std::pair{h1, 90.0}, std::pair{h2, -90.0}})
    hg::text(ax, {{"Position", rt::Value::row({h, ymax / 2, 80})},
                  {"String", hourstring(h)},
                  {"Rotation", angle},
                  {"HorizontalAlignment", "center"},
                  {"VerticalAlignment", "bottom"},
                  {"Color", rt::Value::row({1, 1, 1})},
                  {"FontWeight", "bold"},
                  {"HitTest", "off"}});
}

// Limits and ticks are read back from the axes, so this must run after they have been set;
// otherwise the lines would follow the previous drawing.
void gridlines(hg::Handle ax) {
  const std::vector<double> xl = hg::get(ax, "XLim").to_doubles(),
                            yl = hg::get(ax, "YLim").to_doubles();
  const auto dotted = [&](double xa, double xb, double ya, double yb) {
    hg::line(ax, {{"XData", rt::Value::row({xa, xb})},
                  {"YData", rt::Value::row({ya, yb})},
                  {"ZData", rt::Value::row({60, 60})},
                  {"Color", rt::Value::row({0, 0, 0})},
                  {"LineStyle", ":"},
                  {"HitTest", "off"}});
  };
  for (double x : hg::get(ax, "XTick").to_doubles()) dotted(x, x, yl[0], yl[1]);
  for (double y : hg::get(ax, "YTick").to_doubles()) dotted(xl[0], xl[1], y, y);
}

}  // namespace

void UpdateEE(hg::Handle hfig) {
  // 1. Clearing.
  const rt::Value handles = getappdata1(hfig, "handles");
  const hg::Handle hhel = handlekey(hfig, "handleGnomara");
  const hg::Handle ax2 = handlekey(hfig, "axes2D"), ax3 = handlekey(hfig, "axes3D");
  const rt::Value propE = getappdata1(hfig, "propE");
  for (const char* type : {"text", "line", "patch"})
    for (hg::Handle h : hg::findobj(ax2, {{"Type", rt::Value(type)}})) hg::delete_object(h);
  for (hg::Handle h : hg::findobj(ax3, {{"Type", rt::Value("surface")}})) hg::delete_object(h);

  // 2. Settings.
  const rt::Value A = getappdata1(hhel, "EnergyEvolutionProperties");
  const double type = getfield1(A, "type").scalar();
  const EvolutionView v = evolutionview(propE, type, getfield1(A, "mode").scalar());
  const Record r = recordof(propE);

  // 3. Time and 4. day ticks.
  const double jour = 172 + r.y1 + (r.ijour - 1) + (r.icut == 12 ? 183 : 0);
  // jour counts from 172, with 183 more when the cut month is 12. For y1 = 10 and ijour = 3 it is
  // 172 + 10 + 2 = 184, or 367 with that cut.
  const DawnDusk dd = aubecrepuscule(r.alpha, jourtau(jour));
  const DayTicks dt = evolutiondayticks(double(r.nbg2), r.y1, r.icut);

  // 5. Common scale.
  const bool common =
      getfield1(A, "vmax").scalar() != 0 && (v.mode == 1 || v.mode == 2) && r.nbg2 > 1;

  // 7. Menus.
  for (hg::Handle h : items(handles, "Type")) check(h, hg::get(h, "UserData").scalar() == type);
  for (hg::Handle h : items(handles, "Mode")) {
    check(h, hg::get(h, "UserData").scalar() == v.mode);
    if (r.nbg2 == 1) hg::set(h, "Enable", "off");
  }
  const bool curves = getfield1(A, "aspect").scalar() == 1;
  const bool night = getfield1(A, "night").scalar() != 0;
  check(handleof(hfig, "aspect1"), curves);
  check(handleof(hfig, "aspect2"), !curves);
  check(handleof(hfig, "night1"), night);
  check(handleof(hfig, "night2"), !night);
  check(handleof(hfig, "vmax"), getfield1(A, "vmax").scalar() != 0);
  check(handleof(hfig, "grid"), getfield1(A, "grid").scalar() != 0);

  // 8. Axes in use and 9. title.
  const bool surface = v.mode == 4;
  place(ax2, !surface);
  place(ax3, surface);
  const hg::Handle ax = surface ? ax3 : ax2;
  hg::set(hg::Handle(hg::get(ax, "Title").scalar()), "String", v.title);
  hg::set(hg::Handle(hg::get(ax, surface ? "ZLabel" : "YLabel").scalar()), "String", v.unit);

  if (surface) {
    // 12. Surface, 13. limits and 16. colour bar.
    const std::vector<double> days = evolutiondays(double(r.nbg2), r.y1);
    // The hours match the columns of the surface and the days its rows; the same matrix gives both
    // height and colour.
    hg::surface(ax3, {{"XData", rt::Value::row(v.hours)},
                      {"YData", rt::Value::column(days)},
                      {"ZData", v.surface.to_value()},
                      {"CData", v.surface.to_value()},
                      {"FaceColor", "interp"},
                      {"EdgeColor", "none"},
                      {"HitTest", "off"}});
    // Mode 4 is reached just with several days, so there are ticks to read. The limit extends to
    // the last tick when that lies beyond the last day.
    hg::set(ax3, {{"XLim", rt::Value::row({0, 24})},
                  {"YLim", rt::Value::row({days.front(), std::max(days.back(), dt.pos.back())})}});
    setticks(ax3, 'x', wholehours(), hournumbers());
    setticks(ax3, 'y', dt.pos, dt.labels);
    hg::setappdata(hfig, "ColorMap", getfield1(A, "colormap"));
    hg::set(hfig, "Colormap", getfield1(A, "colormap"));
    rt::Value cb = getappdata1(hfig, "ColorBarProperties");
    // The unit has to be in the stored properties before the colour bar is redrawn.
    cb.set_field("ColorBarTitle", rt::Value(unitof(static_cast<int>(type))));
    hg::setappdata(hfig, "ColorBarProperties", cb);
    gnomaracolorbar(hfig);
    hg::drawnow();
    return;
  }

  // 10 and 11. Curves or filled curves.
  drawseries(ax2, v, A, static_cast<int>(type));

  // 13. Limits and ticks.
  double top = common ? evolutionscale(propE, type)
                      : std::max(greatest(v.actual, -std::numeric_limits<double>::infinity()),
                                 greatest(v.maximum, -std::numeric_limits<double>::infinity()));
  ValueAxis va = evolutionvalueaxis(top);
  // A percentage axis is not allowed to end above 100 when the limit has been rounded up.
  if (!common && type == 14 && va.ymax > 100) va = evolutionvalueaxis(100);
  if (common) {
    // The common axis ends exactly at the greatest value of the record, so that days and hours can
    // be compared while stepping. Its ticks come from the rounded axis: for 7.3 with a rounded
    // limit of 8, the ticks 0, 2, 4, 6 stay and 8 is dropped.
    va.ymax = std::isfinite(top) && top > 0 ? top : 1;
    const ValueAxis nice = evolutionvalueaxis(va.ymax);
    va.ticks.clear();
    for (double t : nice.ticks)
      if (t <= va.ymax) va.ticks.push_back(t);
  }
  // The Z range must contain the heights from 0 to 80 that the series, zones, grid and labels use.
  hg::set(ax2, {{"YLim", rt::Value::row({0, va.ymax})}, {"ZLim", rt::Value::row({-100, 100})}});
  hg::set(ax2, "YTick", rt::Value::row(va.ticks));
  hg::set(ax2, "YTickLabelMode", "auto");
  if (v.mode == 1) {
    if (night) {
      hg::set(ax2, "XLim", rt::Value::row({0, 24}));
      setticks(ax2, 'x', wholehours(), hournumbers());
      // 14. Night zones.
      nightzones(ax2, A, dd.heure1, dd.heure2, va.ymax);
    } else {
      // An evening hour that is not after the morning one belongs to the next day: 5 and 1 give an
      // axis from 5 to 25.
      const double h2 = dd.heure2 > dd.heure1 ? dd.heure2 : dd.heure1 + 24;
      hg::set(ax2, "XLim", rt::Value::row({dd.heure1, h2}));
      setticks(ax2, 'x', {dd.heure1, h2}, {hourstring(dd.heure1), hourstring(h2)});
    }
  } else {
    // The abscissa holds days here, and the same allowance for a tick beyond the last day is made
    // as for the surface.
    hg::set(ax2, "XLim",
            rt::Value::row({v.abscissa.front(), std::max(v.abscissa.back(), dt.pos.back())}));
    setticks(ax2, 'x', dt.pos, dt.labels);
  }
  // 15. Grid.
  if (getfield1(A, "grid").scalar() != 0) gridlines(ax2);
  // 16. No colour bar with the curves.
  gnomaracolorbar("delete", hfig);
  hg::drawnow();
}

}  // namespace gn
