/*
 * Turns pointer steps and a typed angle into the sun and compass state kept in a main window's app
 * data, then refreshes the displays that depend on it. The drag steps act on the current figure,
 * while the dialog and its follow-up take the figure as an argument. The angle and ring geometry
 * sits in functions that touch no window. A needle step stores the angle and redraws only the
 * compass and its read-out, whereas a typed angle runs the full refresh at once.
 */
#include "commands/sundrags.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "app/controlsrefresh.hpp"
#include "config/texthelpers.hpp"
#include "sunchart/slidersrefresh.hpp"
#include "commands/commandcontext.hpp"
#include "maps/masks.hpp"
#include "maps/resets.hpp"
#include "maps/shadows.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "solar/dawndusk.hpp"
#include "sunchart/compass.hpp"
#include "sunchart/sunchart.hpp"
#include "sunchart/sunstatechains.hpp"
#include "sunchart/windowkeys.hpp"
#include "ui/appdata.hpp"
#include "ui/inputdialog.hpp"

namespace gn {
namespace {

constexpr double kMinCompassRadius = 0.5;  // metres: a ring smaller than this cannot be caught

std::vector<double> doubles(hg::Handle h, std::string_view key) {
  return getappdata1(h, key).to_doubles();
}

// The pointer in the plan, clamped to what the plan shows.
std::array<double, 2> planpointer(hg::Handle hfig) {
  const hg::Handle ax = getappdata1(hfig, "axes2D").scalar();
  const rt::Value cp = hg::get(ax, "CurrentPoint");
  const rt::Value xl = hg::get(ax, "XLim"), yl = hg::get(ax, "YLim");
  // A pointer far outside the plan lands on its edge, so a dragged compass centre cannot leave the
  // view.
  return {std::clamp(cp.at(0, 0), xl[0], xl[1]), std::clamp(cp.at(0, 1), yl[0], yl[1])};
}

void shownorthangle(hg::Handle hfig, double north) {
  hg::set(chart::tagged1(hfig, "indicateurM"), "String",
          rt::sprintf("%6.1f ° ", {rt::Value(north)}));
}

}  // namespace

double needleangle(double dx, double dy, double previous) {
  const double R = std::hypot(dx, dy);
  // Written as a negation so that a NaN length also keeps the previous angle.
  if (!(R > 0)) return previous;
  // Rounding could push the ratio just past 1, where acos gives NaN.
  double a = std::acos(std::clamp(dy / R, -1.0, 1.0));
  // acos covers only 0 to 180 degrees, so the left half is mirrored: (-1, -1) gives 135, then 360
  // - 135 = 225.
  if (dx < 0) a = 2 * std::numbers::pi - a;
  return a * 180 / std::numbers::pi;
}

std::array<double, 3> ringdrag(const std::array<double, 3>& compass, bool resize, double x,
                               double y) {
  // From centre (10, -10), a pointer at (13, -6) gives radius 5; one at (10.2, -10) gives 0.2,
  // raised to 0.5.
  if (resize)
    return {compass[0], compass[1],
            std::max(std::hypot(x - compass[0], y - compass[1]), kMinCompassRadius)};
  return {x, y, compass[2]};
}

void movesun() {
  const hg::Handle hfig = hg::gcf();
  const hg::Handle axS = getappdata1(hfig, "axesS").scalar();
  const rt::Value cp = hg::get(axS, "CurrentPoint");
  // xlimS and ylimS are the outline vertices of the reachable band, not axis limits; a pointer
  // outside it snaps to the nearest vertex.
  const ChartSunState s = dateheure(cp.at(0, 0), cp.at(0, 1), doubles(hfig, "xlimS"),
                                    doubles(hfig, "ylimS"), chart::keynumber(hfig, "Latitude"));
  hg::set(chart::tagged1(hfig, "sun"), {{"XData", s.xs}, {"YData", s.ys}});
  // Stored before the updates below, which receive only the figure.
  hg::setappdata(hfig, "tauS", s.tau);
  hg::setappdata(hfig, "sigmaS", s.sigma);
  updatedateheure(hfig);
  updateanglessolaires(hfig);
  updatesliders(hfig);
  if (chart::keytext(hfig, "MaskInteractiveMode") != "none") updateshadows(hfig);
  if (chart::keyflag(hfig, "ActiveSun") && rt::lower(chart::keytext(hfig, "CameraMode")) == "sun")
    followsun(hfig);
}

void moveco() {
  const hg::Handle hfig = hg::gcf();
  rt::Value compass = getappdata1(hfig, "Compass");
  const std::array<double, 2> p = planpointer(hfig);
  const std::string tag = hg::get_string(hg::get(hfig, "CurrentObject").scalar(), "Tag");
  if (tag == "compass1") {
    const bool resize = rt::lower(hg::get_string(hfig, "SelectionType")) == "extend";
    const std::array<double, 3> c = ringdrag({compass[0], compass[1], compass[2]}, resize, p[0], p[1]);
    // Only the first three elements change; the rest of the record is kept.
    for (std::size_t i = 0; i < 3; ++i) compass.set(i, c[i]);
  } else if (tag == "compass2") {
    const double north = needleangle(p[0] - compass[0], p[1] - compass[1],
                                     chart::keynumber(hfig, "NorthAngle"));
    hg::setappdata(hfig, "NorthAngle", north);
    shownorthangle(hfig, north);
  }
  // compassm gets no record as an argument, so the new one must be stored before the redraw.
  hg::setappdata(hfig, "Compass", compass);
  compassm(hfig, "update");
  hg::drawnow();
}

void northanglechanged(hg::Handle hfig, bool redrawcompass) {
  updatelatitudeville(hfig);
  updateanglessolaires(hfig);
  updatemasks(hfig, "exact");
  updateshadows(hfig);
  if (redrawcompass) compassm(hfig, "update");
  if (chart::keytext(hfig, "ProjectionType") == "stereography") {
    resetvalues(hfig);
    resetmaps(hfig);
  }
}

void setnorthangle(hg::Handle hfig) {
  const double north = chart::keynumber(hfig, "NorthAngle");
  const rt::Value answer =
      inputdialog(rt::Value("North angle (°):"), "Set North location", rt::Value(1.0),
                  rt::Value::cell_row({rt::Value(rt::num2str(std::round(north * 10) / 10))}));
  if (answer.isempty()) return;
  const std::string text = answer.cell_at(0).str();
  if (text.empty()) return;
  const std::optional<double> typed = readtypednumber(text);
  // An unreadable or unchanged number leaves the window unmodified. Other values are stored as
  // typed, without wrapping: 400 stays 400.
  if (!typed || *typed == north) return;
  hg::setappdata(hfig, "NorthAngle", *typed);
  markmodified(hfig);
  northanglechanged(hfig, true);
}

}  // namespace gn
