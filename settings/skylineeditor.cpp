/*
 * Runs the skyline editor as a window whose chart objects are themselves the working copy of the
 * outline. Opening it draws one dot for each row of the main window's `Skyline` and one segment
 * between neighbours, then blocks until the window is gone. A drag moves the pressed dot and the
 * segments touching it; the end of a drag reads the dots back, stores them in the main window and
 * redraws the sun chart. The callbacks find their way through two handles kept in the editor's app
 * data, the main window and the axes. Dots and segments are matched purely by creation order.
 */
#include "settings/skylineeditor.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "colormaps/colourdialog.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "settings/settingsservices.hpp"
#include "settings/skyline.hpp"
#include "ui/appdata.hpp"
#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"

namespace gn {

namespace {

// Top of the chart and also the highest elevation a drag can give a point.
constexpr double kMaxElevation = 85;
// The chart is viewed straight down the z axis, so the deeper value puts the dots in front of the
// line ends they cover.
constexpr double kLineDepth = 5, kPointDepth = 10;

// The objects of the chart bearing `tag`, in creation order.
std::vector<hg::Handle> created(hg::Handle ax, const char* tag) {
  std::vector<hg::Handle> out;
  for (const hg::Handle h : hg::allchild(ax))
    if (hg::get_string(h, "Tag") == tag) out.push_back(h);
  // allchild lists the newest object first. Once reversed, point k is row k of the skyline and
  // line k joins points k and k + 1, which the drag code relies on.
  std::reverse(out.begin(), out.end());
  return out;
}

// Leaves ZData alone, so a moved segment stays behind the dots.
void setline(hg::Handle line, double x1, double y1, double x2, double y2) {
  hg::set(line, {{"XData", rt::Value::row({x1, x2})}, {"YData", rt::Value::row({y1, y2})}});
}

double xof(hg::Handle point) {
  return hg::get(point, "XData")[0];
}
double yof(hg::Handle point) {
  return hg::get(point, "YData")[0];
}

// The skyline of the main window as rows of two finite numbers; none when it is not one.
rt::Matrix skylineof(hg::Handle hfig) {
  const rt::Value sl = hg::getappdata(hfig, "Skyline");
  if (!sl.is_numeric() || sl.ndims() != 2 || sl.cols() != 2) return {};
  rt::Matrix P = rt::Matrix::from_value(sl);
  // One NaN or infinity rejects the whole skyline, and the editor then opens with an empty chart.
  if (std::any_of(P.data.begin(), P.data.end(), [](double v) { return !std::isfinite(v); }))
    return {};
  return P;
}

// The window whose callback is running, or the current one when no callback window exists.
hg::Handle editorof() {
  const hg::Handle f = hg::gcbf();
  return hg::ishandle(f) ? f : hg::gcf();
}

// Draws n - 1 segments and n dots in skyline order. Writing the bound as k + 1 < rows keeps an
// empty matrix from wrapping the unsigned count.
void UpdateESL(hg::Handle ax, const rt::Matrix& P) {
  for (std::size_t k = 0; k + 1 < P.rows; ++k)
    hg::line(ax, {{"XData", rt::Value::row({P(k, 0), P(k + 1, 0)})},
                  {"YData", rt::Value::row({P(k, 1), P(k + 1, 1)})},
                  {"ZData", rt::Value::row({kLineDepth, kLineDepth})},
                  {"Color", "k"},
                  {"Tag", "line"}});
  for (std::size_t k = 0; k < P.rows; ++k)
    hg::line(ax, {{"XData", P(k, 0)},
                  {"YData", P(k, 1)},
                  {"ZData", kPointDepth},
                  {"LineStyle", "none"},
                  {"Marker", "."},
                  {"MarkerSize", 14},
                  {"Color", "k"},
                  {"Tag", "point"},
                  {"ButtonDownFcn", "gnomara('prepareESL')"}});
}

void InitESL() {
  // Must be read before the dialog is created, while the main window is still the current figure.
  const hg::Handle main = hg::gcf();
  const hg::Handle fig =
      colourdialog("Skyline", "EditSkyline", 500, 300, "gnomara('SetESL')", "cancel");
  // Closing goes through EndESL, whose deletion of the figure ends the wait below.
  hg::set(fig, "CloseRequestFcn", "gnomara('EndESL')");
  const hg::Handle ax =
      hg::axes(fig, {{"Units", "normalized"},
                     {"Position", rt::Value::row({0.06, 0.08, 0.9, 0.9})},
                     {"Tag", "axes"},
                     {"XLim", rt::Value::row({0, 360})},
                     {"YLim", rt::Value::row({0, kMaxElevation})},
                     {"XTick", rt::Value::row({0, 90, 180, 270, 360})},
                     {"XTickLabel", rt::Value::cellstr({"N", "E", "S", "W", "N"})},
                     {"YTick", rt::Value::row({0, 15, 30, 45, 60, 75})},
                     {"XColor", "k"},
                     {"YColor", "k"},
                     {"ZColor", "k"},
                     {"Box", "on"},
                     {"XGrid", "on"},
                     {"YGrid", "on"},
                     {"NextPlot", "add"},
                     {"View", rt::Value::row({0, 90})},
                     {"HitTest", "off"}});
  // Stored before the window is shown, because the drag callbacks look both handles up here.
  hg::setappdata(fig, "gnomara", rt::Value(main));
  hg::setappdata(fig, "axes", rt::Value(ax));
  UpdateESL(ax, skylineof(main));
  seticonfile(fig, "mountains2.ico");
  hg::movegui(fig, "northwest");
  hg::set(fig, "Visible", "on");
  hg::waitfor(fig);
}

// Follows the pointer during a drag. Nothing is written to the main window until EndmoveESL runs.
void MoveESL() {
  const hg::Handle fig = editorof();
  const hg::Handle ax = getappdata1(fig, "axes").scalar();
  const std::vector<hg::Handle> points = created(ax, "point");
  const std::vector<hg::Handle> lines = created(ax, "line");
  const std::size_t n = points.size();
  // A lone point has no segment to follow it: it stays where it is.
  if (n < 2 || lines.size() + 1 != n) return;
  // The object last pressed in the window; anything that is not one of the dots is ignored.
  const rt::Value cur = hg::get(fig, "CurrentObject");
  if (cur.isempty()) return;
  const auto it = std::find(points.begin(), points.end(), cur.scalar());
  if (it == points.end()) return;
  // Counted from 1, so lines[ind - 2] ends at this point and lines[ind - 1] starts at it.
  const std::size_t ind = static_cast<std::size_t>(it - points.begin()) + 1;

  const rt::Value cp = hg::get(ax, "CurrentPoint");
  // Middle points are held within the chart but not between their neighbours: a pointer at (400,
  // 95) puts the point at (360, 85), even past the next one.
  double x = std::clamp(cp.at(0, 0), 0.0, 360.0);
  double y = std::clamp(cp.at(0, 1), 0.0, kMaxElevation);
  if (ind == 1)
    x = 0;
  else if (ind == n)
    x = 360;
  // The dot moves before the segments are set: with two points, the closing step below reads its
  // new position back for the same segment.
  hg::set(*it, {{"XData", x}, {"YData", y}});
  if (ind > 1) setline(lines[ind - 2], xof(points[ind - 2]), yof(points[ind - 2]), x, y);
  if (ind < n) setline(lines[ind - 1], x, y, xof(points[ind]), yof(points[ind]));
  // The outline closes at North: the two end points share one elevation.
  if (ind == 1) {
    setline(lines[n - 2], xof(points[n - 2]), yof(points[n - 2]), 360, y);
    hg::set(points[n - 1], "YData", y);
  } else if (ind == n) {
    setline(lines[0], 0, y, xof(points[1]), yof(points[1]));
    hg::set(points[0], "YData", y);
  }
}

void EndmoveESL() {
  const hg::Handle fig = editorof();
  const hg::Handle ax = getappdata1(fig, "axes").scalar();
  const hg::Handle main = getappdata1(fig, "gnomara").scalar();
  const std::vector<hg::Handle> points = created(ax, "point");
  rt::Matrix P(points.size(), 2);
  for (std::size_t k = 0; k < points.size(); ++k) {
    P(k, 0) = xof(points[k]);
    P(k, 1) = yof(points[k]);
  }
  // The key is stored first, because updateskyline draws from it.
  setmainkey(main, "Skyline", P.to_value());
  updateskyline(main);
}

void EndESL() {
  const hg::Handle fig = editorof();
  if (hg::ishandle(fig)) hg::delete_object(fig);
  hg::drawnow();
}

}  // namespace

void editskyline(const std::string& action) {
  if (action == "init")
    InitESL();
  else if (action == "move")
    MoveESL();
  else if (action == "endmove")
    EndmoveESL();
  else if (action == "end")
    EndESL();
}

}  // namespace gn
