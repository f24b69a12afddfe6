/*
 * Draws a chart of solar hours against days of the year, with the obstacles seen from the view
 * point as masks, the chosen period left clear and, on request, a radiation map. InitISO creates
 * the window or raises the one already open, and UpdateISO redraws it in layers. Keys and toolbar
 * buttons come in through isochrone(action), change a stored setting and then redraw or adjust the
 * tagged objects. The figure's application data hold the cut date, map kind, depth range and
 * colour bar record; the main window's hold the site, scene, period and display switches. The
 * figure's data must be stored before the first UpdateISO.
 */
#include "projections/isochronalwindow.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "colormaps/colorbar.hpp"
#include "colormaps/colormapchooser.hpp"
#include "colormaps/colormapeditor.hpp"
#include "maps/isochronalchart.hpp"
#include "maps/resets.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/runtime/format.hpp"
#include "projections/projectionwindow.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"
#include "ui/windowpictures.hpp"
#include "views/viewwindow.hpp"

namespace gn {

namespace {

constexpr double kPi = 3.14159265358979323846;
const std::string& kSeparator = keyseparator();
constexpr const char* kHelpTitle = "Available keys for Isochronal projection window";

hg::Handle chartaxes(hg::Handle hfig) {
  return getappdata1(hfig, "axes").scalar();
}

// Initial colour bar settings of this window. The two limit fields stay empty until
// drawradiationmap fills them, along with a two-line title; key d flips ColorBarMatch.
rt::Value colorbarrecord() {
  rt::Value r = rt::Value::structure();
  r.set_field("ColorBarPosition", "UR");
  r.set_field("ColorBarMargin", 4);
  r.set_field("ColorBarLabels", 9);
  r.set_field("ColorBarTitle", "%");
  r.set_field("ColorBarFontSize", 10);
  r.set_field("ColorBarFontName", "arial");
  r.set_field("ColorBarFontAngle", "normal");
  r.set_field("ColorBarFontWeight", "normal");
  r.set_field("ColorBarMatch", 1);
  r.set_field("ColorBarFlip", 0);
  r.set_field("ColorBarWidth", 20);
  r.set_field("ColorBarMaximiseHeight", 0);
  r.set_field("ColorBarCLim", rt::Value());
  r.set_field("ColorBarCLim0", rt::Value());
  r.set_field("ColorBarVerticalSpacing", 4);
  r.set_field("ColorBarDiscrete", 0);
  return r;
}

void createTB(hg::Handle hfig) {
  const rt::Value library = loadiconlibrary();
  // Without the library or the named picture the result is an empty value, so the button is still
  // created, just without an image.
  auto picture = [&](const char* name) {
    return library.is_struct() && library.has_field(name) ? library.field(name) : rt::Value();
  };
  const hg::Handle bar = hg::uitoolbar(hfig, {{"Tag", "MainToolBar"}});
  hg::setappdata(hfig, "handleMainToolBar", rt::Value(bar));
  struct Tool {
    const char *tag, *tip, *image;
    bool separator;
  };
  // The buttons share one callback, so SetISO tells them apart by these tags; a tag changed here
  // has to change there too.
  for (const Tool& t : {Tool{"print", "Print", "icon16_print", false},
                        Tool{"editcolormap", "Edit color map", "icon16_colorbar", true},
                        Tool{"help", "Help on isochronal projection", "icon16_help", true}})
    hg::uipushtool(bar, {{"Tag", t.tag},
                         {"TooltipString", t.tip},
                         {"CData", picture(t.image)},
                         {"ClickedCallback", "isochrone('set')"},
                         {"Separator", t.separator ? "on" : "off"}});
}

void deletetagged(hg::Handle ax, const char* tag) {
  hg::delete_objects(hg::findall(ax, {{"Tag", rt::Value(tag)}}));
}

// Toggles a switch of the main window's isochronal properties and shows or hides the
// objects of the given tags accordingly.
void toggleswitch(hg::Handle hhel, hg::Handle ax, const char* field,
                  std::initializer_list<const char*> tags) {
  rt::Value prop = getappdata1(hhel, "IsochronalProperties");
  // The field must hold 0 or 1 for this to flip it. The new state is stored in the main window,
  // and UpdateISO hands the same record to its drawing, so a redraw keeps it.
  const double on = 1 - getfield1(prop, field).scalar();
  prop.set_field(field, on);
  hg::setappdata(hhel, "IsochronalProperties", prop);
  for (const char* tag : tags)
    hg::set(hg::findall(ax, {{"Tag", rt::Value(tag)}}), "Visible", on != 0 ? "on" : "off");
}

void drawperiod(hg::Handle hhel, hg::Handle ax, double dyc) {
  const rt::Value period = getappdata1(hhel, "Period");
  double y1 = getfield1(period, "date1").scalar(), y2 = getfield1(period, "date2").scalar();
  const double oneday = appnumber(hhel, "OneDayPeriod");
  if (oneday != 0) {
    // Widens a one-day period so that it stays visible as a band: a value of 5 adds 2 days on
    // either side, and a value of 1 still adds 1, turning day 100 into 99 to 101.
    const double w = std::max(std::floor(oneday / 2), 1.0);
    y1 -= w;
    y2 += w;
  }
  // The period's days count from the main window's cut date, whereas dyc belongs to this chart.
  // Both go in, since key c can make them differ.
  const PeriodOverlay o =
      periodoverlay(getfield1(period, "hour1").scalar(), getfield1(period, "hour2").scalar(),
                    y1, y2, cutoffset(appnumber(hhel, "DateCutPeriod")), dyc);
  const rt::Value prop = getappdata1(hhel, "IsochronalProperties");
  // Created even when switched off, merely hidden, so that key z can show it without a redraw.
  hg::patch(ax, {{"Faces", o.faces.to_value()},
                 {"Vertices", o.vertices.to_value()},
                 {"FaceColor", "k"},
                 {"FaceAlpha", 0.6},
                 {"EdgeColor", "none"},
                 {"Tag", "period"},
                 {"HitTest", "off"},
                 {"Visible", getfield1(prop, "period").scalar() != 0 ? "on" : "off"}});
}

void drawradiationmap(hg::Handle hfig, hg::Handle hhel, hg::Handle ax, int kind, double dyc) {
  const RadiationMap m =
      radiationmap(kind, appnumber(hhel, "Latitude"), appnumber(hhel, "Altitude"), dyc);
  // The yearly sum is an energy only for the flux; for the two percentages it has no such meaning
  // and is not printed.
  if (kind == 3) std::printf("Annual cumulative flux: %.1f kWh/m² \n", m.annual);
  const rt::Value zlim = getappdata1(hfig, "zlim");
  // Lays the map flat, one full span below the stored depth range: {-9, -2} gives -16, and the
  // initial {0, 1} gives -1. The range is the one last stored by drawmasks, so masks kept from the
  // previous drawing lie above the map.
  const double z = zlim[0] - (zlim[1] - zlim[0]);
  hg::surface(ax, {{"XData", rt::Value::row(m.hours)},
                   {"YData", rt::Value::column(m.days)},
                   {"ZData", rt::Matrix(m.values.rows, m.values.cols, z).to_value()},
                   {"CData", m.values.to_value()},
                   {"FaceColor", "interp"},
                   {"EdgeColor", "none"},
                   {"Tag", "Absorption"},
                   {"HitTest", "off"}});
  hg::set(ax, "CLim", rt::Value::row({m.vmin, m.vmax}));
  // gnomaracolorbar is given just the figure, so title and limits must be in the stored record
  // before the call. The limits are the same as the axes' CLim, which keeps bar and map in
  // agreement.
  rt::Value cb = getappdata1(hfig, "ColorBarProperties");
  cb.set_field("ColorBarTitle", rt::Value::cell_row({rt::Value(m.title[0]), rt::Value(m.title[1])}));
  cb.set_field("ColorBarCLim", rt::Value::row({m.vmin, m.vmax}));
  hg::setappdata(hfig, "ColorBarProperties", cb);
  gnomaracolorbar(hfig);
}

// Computes the masks from the main window's scene and completes them for the whole year with
// mirroredmasks. It also stores their depth range for the map; with no mask faces the earlier
// range stays.
void drawmasks(hg::Handle hfig, hg::Handle hhel, hg::Handle ax, double dyc) {
  const rt::Value vp = getappdata1(hhel, "ViewPointPosition");
  const IsochroneMasks raw = projectionisochrone(
      {vp[0], vp[1], vp[2]}, appnumber(hhel, "Latitude"), appnumber(hhel, "NorthAngle"),
      getappdata1(hhel, "X0").to_doubles(), getappdata1(hhel, "Y0").to_doubles(),
      getappdata1(hhel, "Z0").to_doubles(), rt::Matrix::from_value(getappdata1(hhel, "Faces0")),
      rt::Matrix::from_value(getappdata1(hhel, "FaceColors0")),
      static_cast<int>(appnumber(hhel, "MaskPrecision")));
  if (raw.faces.empty()) return;
  const IsochroneMasks m = mirroredmasks(raw, dyc);
  hg::patch(ax, {{"Faces", m.faces.to_value()},
                 {"Vertices", m.vertices.to_value()},
                 {"FaceVertexCData", m.fvcd.to_value()},
                 {"FaceColor", "flat"},
                 {"EdgeColor", "none"},
                 {"Tag", "mask"},
                 {"HitTest", "off"}});
  double z1 = INFINITY, z2 = -INFINITY;
  for (std::size_t i = 0; i < m.vertices.rows; ++i) {
    const double z = m.vertices(i, 2);
    // mirroredmasks may have added a vertex of NaNs, which has no depth.
    if (std::isnan(z)) continue;
    z1 = std::min(z1, z);
    z2 = std::max(z2, z);
  }
  // The starting values are reversed infinities, so this fails when no vertex had a usable depth,
  // and the earlier range is kept.
  if (z1 <= z2) hg::setappdata(hfig, "zlim", rt::Value::row({z1, z2}));
}

}  // namespace

double nextcutmonth(double cut) {
  // Alternates between 6 and 12; a value other than these becomes 6.
  return cut == 6 ? 12 : 6;
}

double nextmapkind(double kind) {
  // Steps through 0, 1, 2, 3 and back to 0, where 0 means no map was chosen.
  return kind >= 3 ? 0 : kind + 1;
}

double cutoffset(double cut) {
  // Day 0 of the chart's count is the June solstice and day 182.5 the December one, so a cut in
  // December starts the chart half a year later.
  return cut == 12 ? 182.5 : 0;
}

// Relative length of the sun's path through the air, with h in radians: 1 for the sun overhead at
// sea level, 2 at 30 degrees. Pressure falls with altitude, to about 0.37 of its sea-level value
// at 8200 m.
double airmass(double h, double altitude) {
  const double p = 101.3 * std::exp(-altitude / 8200);
  // The lower bound on h covers a sun on or below the horizon: the mass becomes huge but stays
  // finite and positive, instead of dividing by zero or changing sign.
  return (p / 101.3) / std::sin(std::max(h, 1e-10));
}

// With the sun at 30 degrees at sea level the air mass is 2 and t = 0.7 * 0.7 = 0.49, so kind 1
// gives 51, kind 2 gives 49 and any other kind 0.676. Below the horizon t falls to 0, which makes
// these 100, 0 and 0.
double radiationvalue(int kind, double h, double altitude) {
  const double t = std::pow(0.7, airmass(h, altitude));
  if (kind == 1) return 100 * (1 - t);
  if (kind == 2) return 100 * t;
  return 1.38 * t;
}

// Samples the chosen quantity every tenth of an hour and every day, in a matrix of 366 day rows by
// 241 hour columns, and keeps its extremes for the colour scale.
RadiationMap radiationmap(int kind, double latitude, double altitude, double dyc) {
  RadiationMap m;
  // Counting in whole tenths and dividing avoids the rounding error that repeated steps of 0.1
  // would build up.
  for (int s = 0; s <= 240; ++s) m.hours.push_back(s / 10.0);
  for (int j = 0; j <= 365; ++j) m.days.push_back(dyc + j);
  m.values = rt::Matrix(m.days.size(), m.hours.size());
  const double a = latitude * kPi / 180;
  m.vmin = INFINITY;
  m.vmax = -INFINITY;
  for (std::size_t c = 0; c < m.hours.size(); ++c) {
    // Hour angle of the sun in radians: 0 at noon, pi/2 at 18 hours.
    const double t = kPi * (m.hours[c] - 12) / 12;
    for (std::size_t r = 0; r < m.days.size(); ++r) {
      // Declination of the day in radians. Day 273.75 gives 0, day 365 gives +23.5 degrees and day
      // 182.5 gives -23.5.
      const double b = 23.5 * kPi / 180 * std::sin(2 * kPi * (m.days[r] - 273.75) / 365);
      const double h =
          std::asin(std::clamp(std::cos(a) * std::cos(b) * std::cos(t) + std::sin(a) * std::sin(b),
                               -1.0, 1.0));
      const double v = radiationvalue(kind, h, altitude);
      m.values(r, c) = v;
      m.vmin = std::min(m.vmin, v);
      m.vmax = std::max(m.vmax, v);
      // The last row is the first day again, a year later; leaving it out counts 365 days.
      if (r < 365) m.annual += v;
    }
  }
  // Each sample stands for a tenth of an hour, which turns the sum of kW/m² into kWh/m².
  m.annual *= 0.1;
  if (kind == 1)
    m.title = {"Absorption", "(%)"};
  else if (kind == 2)
    m.title = {"Emissivity", "(%)"};
  else
    m.title = {"Flux", "(kW/m²)"};
  return m;
}

// Covers the chart with a 3 by 3 grid of cells, cut at the period's hours and days, and leaves out
// the cells inside the period, so that the rest of the year is darkened.
PeriodOverlay periodoverlay(double x1, double x2, double y1, double y2, double dycperiod,
                            double dyc) {
  // The band's days moved to the chart's start: the same days of the year.
  const double shift = dycperiod - dyc;
  double a = y1 + shift, b = y2 + shift;
  bool wrapped = false;
  if (shift != 0) {
    // With the period counted from 0 and the chart starting at 182.5, days 100 to 110 become -82.5
    // to -72.5 and then 282.5 to 292.5. The end is rebuilt from the length, so it cannot fall
    // before the start.
    const double len = b - a;
    // fmod keeps the sign of its first argument, so adding 365 and reducing again is what brings
    // negative days into the range.
    a = std::fmod(std::fmod(a, 365) + 365, 365);
    b = a + len;
    // The band runs over the chart's end and comes back at its start: days 170 to 190 with the
    // same shift become 352.5 to 372.5, so b ends up as 7.5.
    if (b > 365) {
      b -= 365;
      wrapped = true;
    }
  }
  const std::vector<double> xs{0, x1, x2, 24};
  // The ordinates must rise, so a wrapped band lists its end before its start.
  const std::vector<double> ys = wrapped ? std::vector<double>{0, b, a, 365}
                                         : std::vector<double>{0, a, b, 365};
  PeriodOverlay o;
  o.vertices = rt::Matrix(16, 3);
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t c = 0; c < 4; ++c) {
      const std::size_t v = 4 * r + c;
      o.vertices(v, 0) = xs[c];
      // The rows were measured from the chart's start, so its first day is added back here.
      o.vertices(v, 1) = ys[r] + dyc;
      o.vertices(v, 2) = 100;
    }
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) {
      // Only the middle hour column can be clear. There the middle row is open for a plain band;
      // for a wrapped one the first and last rows are open and the middle one is dark.
      const bool clear = c == 1 && (wrapped ? r != 1 : r == 1);
      if (clear) continue;
      // Patch vertices count from 1, and the next row of the grid lies 4 further on: the first
      // cell gives triangles 1 2 5 and 2 6 5.
      const double v = static_cast<double>(4 * r + c + 1);
      o.faces.append_row({v, v + 1, v + 4});
      o.faces.append_row({v + 1, v + 5, v + 4});
    }
  return o;
}

// The sun has the same declination on two days of the year, placed evenly about a solstice, so a
// mask computed for one day holds for the other as well. The copy reflects each vertex about the
// middle of the chart: day 300 also appears at 65 when dyc is 0, and at 430 when it is 182.5.
IsochroneMasks mirroredmasks(const IsochroneMasks& m, double dyc) {
  IsochroneMasks out = m;
  const std::size_t nv = m.vertices.rows;
  // The reflected vertices are appended after the nv original ones in the same order, so adding nv
  // to a face's numbers points it at its mirror image.
  for (std::size_t i = 0; i < m.faces.rows; ++i)
    out.faces.append_row({m.faces(i, 0) + static_cast<double>(nv),
                          m.faces(i, 1) + static_cast<double>(nv),
                          m.faces(i, 2) + static_cast<double>(nv)});
  for (std::size_t i = 0; i < m.fvcd.rows; ++i) out.fvcd.append_row(m.fvcd.row_values(i));
  for (std::size_t i = 0; i < nv; ++i)
    out.vertices.append_row(
        {m.vertices(i, 0), 2 * dyc + 365 - m.vertices(i, 1), m.vertices(i, 2)});
  // With as many faces as vertices, the colour rows could be read as one per face or one per
  // vertex. An extra vertex that no face uses makes the counts differ and draws nothing.
  if (out.faces.rows == out.vertices.rows) out.vertices.append_row({NAN, NAN, NAN});
  return out;
}

// Text for key ?, kept apart from the handling in KeyboardISO; a key whose effect changes there
// needs its line changed here.
std::vector<std::string> isochronehelp() {
  return {kSeparator,
          "<F5> - Select colormap",
          kSeparator,
          "<SPACE> - Update isochronal projection",
          kSeparator,
          "<c> - Date of cut (21-jun/21-dec)",
          "<d> - Continuous/discrete colormap",
          "<g> - Hide/show grid",
          "<h> - Hide/show sun height",
          "<m> - Display map (absorption, emissivity or radiance)",
          "<n> - Change night zone color",
          kSeparator};
}

// Keeps one chart per main window, whose application data remember the handle. A remembered handle
// that is no longer live, or is not a figure, is dropped and a new window is made.
void InitISO(hg::Handle hhel) {
  const rt::Value open = hg::getappdata(hhel, "handleFigureIsochronal");
  if (islive(open) && hg::type_of(open.scalar()) == "figure") {
    hg::figure(open.scalar());
    UpdateISO(open.scalar());
    return;
  }
  hg::setappdata(hhel, "handleFigureIsochronal", rt::Value());
  // Stays invisible until the first drawing is complete.
  const hg::Handle hfig = hg::figure({{"Name", "Isochronal Projection"},
                                      {"Tag", "IsochronalProjection"},
                                      {"Position", rt::Value::row({1, 1, 700, 400})},
                                      {"Renderer", "opengl"},
                                      {"MenuBar", "none"},
                                      {"NumberTitle", "off"},
                                      {"IntegerHandle", "off"},
                                      {"Resize", "off"},
                                      {"WindowStyle", "normal"},
                                      {"Color", "w"},
                                      {"KeyPressFcn", "isochrone('keyboard')"},
                                      {"CloseRequestFcn", "isochrone('close')"},
                                      {"Visible", "off"}});
  createTB(hfig);
  const hg::Handle ax = hg::axes(
      hfig, {{"XTick", rt::Value::row({0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                       13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24})},
             {"Box", "on"},
             {"ZLimMode", "auto"},
             {"XLim", rt::Value::row({0, 24.01})},
             {"YLim", rt::Value::row({0, 365.01})},
             {"NextPlot", "add"},
             {"TickLength", rt::Value::row({0, 0})},
             {"Color", "w"},
             {"HitTest", "off"},
             {"Units", "normalized"},
             {"Position", rt::Value::row({0.08, 0.09, 0.9, 0.87})}});
  seticonfile(hfig, "gnomara.ico");
  hg::movegui(hfig, "northwest");
  // Runs after the toolbar and axes exist, since guihandles collects the tagged objects present at
  // that moment.
  hg::setappdata(hfig, "handles", hg::guihandles(hfig));
  hg::setappdata(hfig, "handleGnomara", rt::Value(hhel));
  hg::setappdata(hfig, "axes", rt::Value(ax));
  hg::setappdata(hfig, "axes3D", rt::Value(ax));
  hg::setappdata(hfig, "Absorption", rt::Value(0.0));
  hg::setappdata(hfig, "Renderer", rt::Value("OpenGL"));
  hg::setappdata(hfig, "ColorMap", getappdata1(hhel, "ColorMap"));
  hg::setappdata(hhel, "handleFigureIsochronal", rt::Value(hfig));
  // Stands in until drawmasks stores the real depth range; drawradiationmap reads it even when
  // there are no masks.
  hg::setappdata(hfig, "zlim", rt::Value::row({0, 1}));
  hg::setappdata(hfig, "AntiAliasing", getappdata1(hhel, "AntiAliasing"));
  hg::setappdata(hfig, "ColorBarProperties", colorbarrecord());
  hg::setappdata(hfig, "ColorBarNoChangeValue", rt::Value(1.0));
  hg::setappdata(hfig, "ColorBarAlwaysZbuffer", rt::Value(1.0));
  // The window's own cut date: key c turns this chart, not the main window's period.
  hg::setappdata(hfig, "DateCutPeriod", getappdata1(hhel, "DateCutPeriod"));
  hg::set(hfig, "Colormap", getappdata1(hhel, "ColorMap"));
  // Reads the axes, map kind, depth range, colour bar record and cut date back from the figure, so
  // it has to follow the lines that store them.
  UpdateISO(hfig);
  hg::set(hfig, "Visible", "on");
}

// Clears the chart and rebuilds its layers from the current data. With keepmasks the masks already
// drawn stay and are not computed again, which is valid only while the scene, view point, site and
// cut date are unchanged, because the masks are mirrored about that date.
void UpdateISO(hg::Handle hfig, bool keepmasks) {
  const hg::Handle hhel = projectionmain(hfig);
  // Without a main window there is nothing to draw from; returning here also comes before the wait
  // window opens.
  if (std::isnan(hhel)) return;
  const hg::Handle wait = waitbar2("Updating isochronal projection. Please wait ...");
  hg::set(hfig, "Name", projectionname(hhel, "Isochronal Projection"));
  const hg::Handle ax = chartaxes(hfig);
  // Lines and texts go by type, the other layers by tag. A new kind of layer needs a tag in this
  // list, or copies of it pile up with each update.
  hg::delete_objects(hg::findall(ax, {{"Type", rt::Value("line")}}));
  hg::delete_objects(hg::findall(ax, {{"Type", rt::Value("text")}}));
  for (const char* tag : {"axes_patch", "period", "night", "Absorption"}) deletetagged(ax, tag);
  if (!keepmasks) deletetagged(ax, "mask");
  // The bar comes back only through drawradiationmap, so a chart without a map has none.
  gnomaracolorbar("delete", hfig);

  const double cut = appnumber(hfig, "DateCutPeriod");
  const double dyc = cutoffset(cut);
  // The frame lies at 1000, higher than the period overlay at 100, so the overlay does not cover
  // it.
  hg::patch(ax, {{"XData", rt::Value::column({0, 24, 24, 0})},
                 {"YData", rt::Value::column({dyc, dyc, dyc + 365, dyc + 365})},
                 {"ZData", rt::Value::column({1000, 1000, 1000, 1000})},
                 {"FaceColor", "none"},
                 {"EdgeColor", "k"},
                 {"Tag", "axes_patch"},
                 {"HitTest", "off"}});
  drawisochronal(ax, appnumber(hhel, "Latitude"), cut,
                 getappdata1(hhel, "IsochronalProperties"));
  drawperiod(hhel, ax, dyc);

  const bool obstacles = !getappdata1(hhel, "Faces0").isempty();
  int kind = static_cast<int>(appnumber(hfig, "Absorption"));
  // Without obstacles the chart falls back to the absorption map. The stored kind remains 0, so
  // once the scene has faces the chart shows its masks without a map.
  if (!obstacles && kind == 0) kind = 1;
  if (kind != 0) drawradiationmap(hfig, hhel, ax, kind, dyc);
  if (obstacles && !keepmasks) drawmasks(hfig, hhel, ax, dyc);
  // The wait window may already have been closed, hence the test.
  if (hg::ishandle(wait)) hg::delete_object(wait);
}

void SetISO(hg::Handle hfig) {
  const hg::Handle h = hg::gcbo();
  // Without a live calling object the tag is empty, which ends in the message of the last branch.
  const std::string tag = hg::ishandle(h) ? hg::get_string(h, "Tag") : std::string();
  if (tag == "editcolormap")
    ccolormap();
  else if (tag == "print")
    gnomaraprint(hfig, "");
  else if (tag == "help")
    KeyboardISO(hfig, "?", "");
  else
    std::printf(" fonction inconnue %s\n", tag.c_str());
}

void KeyboardISO(hg::Handle hfig) {
  const rt::Value c = hg::get(hfig, "CurrentCharacter");
  KeyboardISO(hfig, c.is_char() ? c.str() : std::string(), hg::get_string(hfig, "CurrentKey"));
}

// Acts on a character and key name passed in, so that SetISO can ask for the help without a real
// key press.
void KeyboardISO(hg::Handle hfig, const std::string& cc, const std::string& ck) {
  const hg::Handle hhel = projectionmain(hfig);
  if (std::isnan(hhel)) return;
  const hg::Handle ax = chartaxes(hfig);
  // Keys that produce no character, such as F5, are recognised by name instead.
  if (cc.empty()) {
    if (!ck.empty()) KeyFunctionISO(hfig, ck);
    return;
  }
  switch (cc[0]) {
    case ' ':
      UpdateISO(hfig);
      break;
    case 'a':
      setaltitude(hhel);
      // The altitude enters the radiation map through the air mass but not the masks, so these are
      // kept.
      UpdateISO(hfig, true);
      break;
    case 'c':
      // UpdateISO reads the cut date from the figure, so it is stored first. The masks are rebuilt
      // because their mirror images depend on it.
      hg::setappdata(hfig, "DateCutPeriod",
                     rt::Value(nextcutmonth(appnumber(hfig, "DateCutPeriod"))));
      UpdateISO(hfig);
      break;
    case 'd': {
      rt::Value cb = getappdata1(hfig, "ColorBarProperties");
      cb.set_field("ColorBarMatch", 1 - getfield1(cb, "ColorBarMatch").scalar());
      hg::setappdata(hfig, "ColorBarProperties", cb);
      gnomaracolorbar("refresh", hfig);
      hg::set(hfig, "Renderer", "zbuffer");
      break;
    }
    case 'g':
      toggleswitch(hhel, ax, "grid", {"hourline", "dateline"});
      break;
    case 'h':
      toggleswitch(hhel, ax, "sunheight", {"sunheight"});
      break;
    case 'm':
      hg::setappdata(hfig, "Absorption", rt::Value(nextmapkind(appnumber(hfig, "Absorption"))));
      // Another map leaves the masks as they are, so their computation is skipped.
      UpdateISO(hfig, true);
      break;
    case 'n': {
      rt::Value prop = getappdata1(hhel, "IsochronalProperties");
      const rt::Value c = hg::uisetcolor(getfield1(prop, "nightcolor"), "Night color");
      // An answer with fewer than three values is no RGB colour, and the present one stays.
      const rt::Value colour = c.numel() >= 3 ? c : getfield1(prop, "nightcolor");
      prop.set_field("nightcolor", colour);
      hg::setappdata(hhel, "IsochronalProperties", prop);
      // Recolours the night zones in place; the stored property gives later redraws the same
      // colour.
      hg::set(hg::findall(ax, {{"Tag", rt::Value("night")}}), "FaceColor", colour);
      break;
    }
    case 'z':
      toggleswitch(hhel, ax, "period", {"period"});
      break;
    case '?':
      helpdialog(rt::Value::cellstr(isochronehelp()), kHelpTitle);
      break;
    default:
      break;
  }
}

void KeyFunctionISO(hg::Handle hfig, const std::string& ck) {
  if (ck == "f5") selectcmap(hfig);
}

void CloseISO(hg::Handle hfig) {
  const hg::Handle hhel = projectionmain(hfig);
  // Forgetting the handle lets the next InitISO build a new window. When the main window is
  // already gone this is skipped, but the figure is still deleted.
  if (!std::isnan(hhel)) hg::setappdata(hhel, "handleFigureIsochronal", rt::Value());
  hg::delete_object(hfig);
}

void isochrone(hg::Handle hhel) {
  InitISO(hhel);
}

void isochrone(const std::string& action) {
  // The callback texts carry an action but no handle, so the window concerned is looked up here.
  // An unknown action does nothing.
  const hg::Handle hfig = callbackwindow();
  if (action == "keyboard")
    KeyboardISO(hfig);
  else if (action == "update")
    UpdateISO(hfig);
  else if (action == "set")
    SetISO(hfig);
  else if (action == "close")
    CloseISO(hfig);
}

void register_isochrone() {
  // The name is the one used in the callback texts of the figure and its toolbar, so they have to
  // change together.
  registerprojection("isochrone", InitISO, isochrone);
}

}  // namespace gn
