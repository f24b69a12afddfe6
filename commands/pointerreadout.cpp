/*
 * Turns the pointer's place in the plan into the two read-out texts of the main window. Both
 * motion actions give up when the current figure is another window or the pointer is outside the
 * visible limits, which leaves the old texts standing. The idle action subtracts the user's origin
 * and picks its format from the visible width. The snapping one searches the points in "temp",
 * moves or hides the marker, and shows plan coordinates with no origin subtracted.
 */
#include "commands/pointerreadout.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "ui/appdata.hpp"

namespace gn {
namespace {

// The snapped read-out keeps plan coordinates in a fixed field.
constexpr const char* kGlueFormat = "%8.2f [m]";
// Glue points catch the pointer within this fraction of the smaller visible side.
constexpr double kGlueReach = 0.02;

hg::Handle field(const rt::Value& handles, std::string_view name) {
  return getfield1(handles, name).scalar();
}

bool is_main_window(hg::Handle fig) {
  return hg::get_string(fig, "Tag") == "Gnomara";
}

void show(const rt::Value& handles, const std::string& x, const std::string& y) {
  hg::set(field(handles, "Xposition"), "String", x);
  hg::set(field(handles, "Yposition"), "String", y);
}

std::string glued(double v) {
  return rt::sprintf(kGlueFormat, {rt::Value(v)});
}

}  // namespace

// A NaN coordinate fails these comparisons and so counts as outside.
bool PlanPointer::inside() const {
  return x >= xlim[0] && x <= xlim[1] && y >= ylim[0] && y <= ylim[1];
}

PlanPointer PlanPointer::clamped() const {
  PlanPointer p = *this;
  p.x = std::clamp(x, xlim[0], xlim[1]);
  p.y = std::clamp(y, ylim[0], ylim[1]);
  return p;
}

PlanPointer planpointer(hg::Handle ax) {
  const rt::Value cp = hg::get(ax, "CurrentPoint");
  const rt::Value xl = hg::get(ax, "XLim"), yl = hg::get(ax, "YLim");
  return {cp.at(0, 0), cp.at(0, 1), {xl[0], xl[1]}, {yl[0], yl[1]}};
}

std::string planreadouttext(double v, double width) {
  // Adding 0.0 turns a negative zero into a plain one, so -0.4 reads "0 [m]" and not "-0 [m]".
  if (width > 1000) return rt::sprintf("%i [m]", {rt::Value(rt::round(v) + 0.0)});
  if (width > 100) return rt::sprintf("%.1f [m]", {rt::Value(v)});
  return rt::sprintf("%.2f [m]", {rt::Value(v)});
}

void showplanposition(hg::Handle hfig, double x, double y, double width) {
  const double x0 = getappdata1(hfig, "Xorigin").scalar();
  const double y0 = getappdata1(hfig, "Yorigin").scalar();
  show(getappdata1(hfig, "handles"), planreadouttext(x - x0, width),
       planreadouttext(y - y0, width));
}

std::optional<std::size_t> nearestgluepoint(const rt::Value& points, double x, double y,
                                            double eps) {
  if (!points.is_numeric() || points.isempty()) return std::nullopt;
  const std::vector<double> re = points.to_doubles(), im = points.imag_doubles();
  double best = std::numeric_limits<double>::infinity();
  std::size_t at = 0;
  for (std::size_t i = 0; i < re.size(); ++i) {
    const double d = std::hypot(re[i] - x, im[i] - y);
    // The strict comparison keeps the first of equally near points and lets no NaN distance win.
    if (d < best) best = d, at = i;
  }
  // Written as a negation so that a NaN reach gives nothing too.
  if (!(best <= eps)) return std::nullopt;
  return at;
}

void pointerposition() {
  const hg::Handle fig = hg::gcf();
  if (!is_main_window(fig)) return;
  const PlanPointer p = planpointer(field(getappdata1(fig, "handles"), "axes2D"));
  if (!p.inside()) return;  // the read-outs keep their last text
  showplanposition(fig, p.x, p.y, p.width());
}

void pointerglue() {
  const hg::Handle fig = hg::gcf();
  if (!is_main_window(fig)) return;
  const rt::Value handles = getappdata1(fig, "handles");
  const hg::Handle marker = field(handles, "gluepoint");
  const PlanPointer p = planpointer(field(handles, "axes2D"));
  if (!p.inside()) return;
  // A view of 100 m by 50 m gives a reach of 1 m; it shrinks as the user zooms in.
  const double eps = kGlueReach * std::min(p.width(), p.ylim[1] - p.ylim[0]);
  const rt::Value points = getappdata1(fig, "temp");
  const std::optional<std::size_t> i = nearestgluepoint(points, p.x, p.y, eps);
  if (!i) {
    // Without a catch the read-outs follow the bare pointer, still in the fixed field.
    hg::set(marker, "Visible", "off");
    show(handles, glued(p.x), glued(p.y));
    return;
  }
  const std::complex<double> g = points.complex_at(*i);
  hg::set(marker, {{"XData", g.real()}, {"YData", g.imag()}, {"Visible", "on"}});
  show(handles, glued(g.real()), glued(g.imag()));
}

}  // namespace gn
