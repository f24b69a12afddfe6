/*
 * Builds the drawing area of the plan in a window and fits its limits to the objects on it.
 * createaxes2d lays down the background, the markers, the axis lines and the shadow patches once,
 * at heights that decide what covers what when seen from above. It leaves the background's handle
 * in the window record, where updatepatch2d finds it again to stretch the square over new limits.
 * focuson2d gathers points from the records of the objects and framelimits turns them into one
 * square frame. Focusing changes the limits alone, so the background follows only once
 * updatepatch2d is called.
 */
#include "views/planaxes.hpp"

#include <algorithm>
#include <cmath>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "scene/objectkinds.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"
#include "ui/controlsizing.hpp"

namespace gn {

namespace {

// The background square of the plan over x from x1 to x2 and y from y1 to y2.
void backgroundsquare(hg::Handle target, double x1, double x2, double y1, double y2) {
  const double z = planlevel("Hfond");
  // Matrices are filled column by column, so the faces are the triangles 1-2-3 and 1-3-4, over the
  // corners (x1, y1), (x2, y1), (x2, y2) and (x1, y2).
  patchopengl(rt::Value::matrix(2, 3, {1, 1, 2, 3, 3, 4}),
              rt::Value::matrix(4, 3, {x1, x2, x2, x1, y1, y1, y2, y2, z, z, z, z}), target);
}

// A marker is a line of a single point at the origin with no stroke, so only its symbol shows. The
// style is set last and can therefore override these first values.
hg::Handle marker(hg::Handle ax, const char* tag, double level, const hg::PropList& style) {
  const hg::Handle h = hg::line(
      ax, {{"Tag", tag}, {"XData", 0}, {"YData", 0}, {"ZData", level}, {"LineStyle", "none"}});
  hg::set(h, style);
  return h;
}

void viewpointmenu(hg::Handle hfig, hg::Handle viewpoint) {
  const hg::Handle menu = hg::uicontextmenu(hfig, {{"Tag", "ViewPointMenu"}});
  hg::uimenu(menu,
             {{"Label", "Color"}, {"Tag", "color_view_point"}, {"Callback", "gnomara('Set')"}});
  const hg::Handle size =
      hg::uimenu(menu, {{"Label", "Size"}, {"Tag", "size_view_point"}, {"Separator", "on"}});
  // Sizes run from 6 to 20 points in steps of 2. The eight entries share one tag and one callback,
  // so only the label tells them apart.
  for (int p = 6; p <= 20; p += 2)
    hg::uimenu(size, {{"Label", rt::sprintf("%i points", {rt::Value(p)})},
                      {"Tag", "presize_view_point"},
                      {"Callback", "gnomara('Set')"}});
  hg::uimenu(menu, {{"Label", "Set origin here"},
                    {"Tag", "set_origin_view_point"},
                    {"Callback", "gnomara('Set')"},
                    {"Separator", "on"}});
  hg::set(viewpoint, "UIContextMenu", rt::Value(menu));
}

// Kinds whose outline counts when the whole plan is framed. STL objects are missing here because
// they keep their points under other keys, and focuson2d collects them separately.
const char* const kOutlineKinds[] = {"Vpanel", "Hpanel", "Prism", "Spanel",
                                     "Hmesh",  "Vmesh",  "Smesh", "Image"};

// Appends the rows of P as points. Storage is by columns, so with 4 rows point 2 is P[1] and P[5].
// A matrix of one column gets NaN for y, which framelimits skips; empty or non-numeric values add
// nothing.
void addpoints(const rt::Value& P, std::vector<double>& x, std::vector<double>& y) {
  if (P.isempty() || !P.is_numeric()) return;
  const std::size_t n = P.rows();
  for (std::size_t i = 0; i < n; ++i) {
    x.push_back(P[i]);
    y.push_back(P.cols() >= 2 ? P[i + n] : NAN);
  }
}

void addcolumns(const rt::Value& X, const rt::Value& Y, std::vector<double>& x,
                std::vector<double>& y) {
  // Stopping at the shorter array keeps x and y the same length, which framelimits relies on.
  for (std::size_t i = 0; i < X.numel() && i < Y.numel(); ++i) {
    x.push_back(X[i]);
    y.push_back(Y[i]);
  }
}

}  // namespace

hg::Handle createaxes2d(hg::Handle hfig) {
  const double dax = param_axessize();
  const hg::Handle ax = hg::axes(hfig, {{"Units", "pixels"},
                                        {"Position", rt::Value::row({1, 1, 100, 100})},
                                        {"Tag", "axes2D"},
                                        {"NextPlot", "add"},
                                        {"XTick", rt::Value()},
                                        {"YTick", rt::Value()},
                                        {"Visible", "on"},
                                        {"XColor", "w"},
                                        {"YColor", "w"},
                                        {"XLim", rt::Value::row({-dax, dax})},
                                        {"YLim", rt::Value::row({-dax, dax})},
                                        {"HitTest", "off"}});
  // Looking straight down makes the ZData of each part act as its stacking level.
  hg::view(ax, 2);

  const hg::Handle background = hg::patch(ax, {{"Tag", "patch2D"},
                                               {"FaceColor", "w"},
                                               {"EdgeColor", "w"},
                                               {"FaceOffsetBias", 0},
                                               {"HitTest", "off"}});
  backgroundsquare(background, -dax, dax, -dax, dax);

  const hg::Handle vp = marker(ax, "viewpoint", planlevel("Hpointdevue"),
                               {{"Marker", "o"},
                                {"Color", "k"},
                                {"MarkerSize", 8},
                                {"MarkerFaceColor", "w"},
                                {"MarkerEdgeColor", "k"},
                                {"ButtonDownFcn", "gnomara('preparemoveVP')"}});
  viewpointmenu(hfig, vp);
  marker(ax, "rotatepoint", planlevel("Hcentrerotation"),
         {{"Marker", "o"},
          {"MarkerSize", 8},
          {"MarkerFaceColor", "b"},
          {"MarkerEdgeColor", "k"},
          {"Visible", "off"},
          {"ButtonDownFcn", "gnomara('preparemoveRP')"}});
  marker(ax, "gluepoint", planlevel("Hgluepoint"),
         {{"Marker", "s"},
          {"MarkerSize", 8},
          {"MarkerFaceColor", "y"},
          {"MarkerEdgeColor", "k"},
          {"Visible", "off"}});
  marker(
      ax, "grille", 0,
      {{"Marker", "."}, {"Color", "k"}, {"MarkerSize", 2}, {"Visible", "off"}, {"HitTest", "off"}});
  // The axis lines span the literal 20 m until the axis refresh lays them across the limits.
  const double ha = planlevel("Haxes");
  hg::line(ax, {{"Tag", "Xaxis"},
                {"XData", rt::Value::row({-20, 20})},
                {"YData", rt::Value::row({0, 0})},
                {"ZData", rt::Value::row({ha, ha})},
                {"Color", "k"},
                {"LineStyle", "-"},
                {"Visible", "off"},
                {"ButtonDownFcn", "gnomara('preparemoveA')"}});
  hg::line(ax, {{"Tag", "Yaxis"},
                {"XData", rt::Value::row({0, 0})},
                {"YData", rt::Value::row({-20, 20})},
                {"ZData", rt::Value::row({ha, ha})},
                {"Color", "k"},
                {"LineStyle", "-"},
                {"Visible", "off"},
                {"ButtonDownFcn", "gnomara('preparemoveA')"}});
  for (const auto& [tag, grey] : {std::pair{"shadows2D", 0.5}, std::pair{"Sshadows2D", 0.4}})
    hg::patch(ax, {{"Tag", tag},
                   {"FaceColor", rt::Value::row({grey, grey, grey})},
                   {"EdgeColor", "none"},
                   {"FaceLighting", "none"},
                   {"FaceAlpha", 0.5},
                   {"FaceOffsetBias", 0},
                   {"HitTest", "off"}});
  // updatepatch2d reads this key. The axes handle itself is only returned, not stored here, though
  // the functions below look it up under axes2D.
  hg::setappdata(hfig, "patch2D", rt::Value(background));
  return ax;
}

void updatepatch2d(hg::Handle hfig) {
  const hg::Handle ax = getappdata1(hfig, "axes2D").scalar();
  const rt::Value xlim = hg::get(ax, "XLim"), ylim = hg::get(ax, "YLim");
  // The square reaches 1 percent beyond the limits: for limits of -20 to 20 it spans -20.2 to
  // 20.2, so its edge stays out of sight.
  const double tol = 1.01;
  const double dx = xlim[1] - xlim[0], dy = ylim[1] - ylim[0];
  const double xm = (xlim[0] + xlim[1]) / 2, ym = (ylim[0] + ylim[1]) / 2;
  backgroundsquare(getappdata1(hfig, "patch2D").scalar(), xm - tol * dx / 2, xm + tol * dx / 2,
                   ym - tol * dy / 2, ym + tol * dy / 2);
}

// Finds the square around the points with a margin. y must be at least as long as x, and out is
// left untouched when the result is false.
bool framelimits(const std::vector<double>& x, const std::vector<double>& y, PlanLimits& out) {
  double xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!std::isnan(x[i])) xmin = std::min(xmin, x[i]), xmax = std::max(xmax, x[i]);
    if (!std::isnan(y[i])) ymin = std::min(ymin, y[i]), ymax = std::max(ymax, y[i]);
  }
  // Without a single valid x or y the bounds stay at their infinite starts, and the test fails.
  if (!(xmin <= xmax) || !(ymin <= ymax)) return false;
  double dd = std::max(xmax - xmin, ymax - ymin);
  // One point, or several at the same place, has no size to frame. A straight line still passes,
  // since the larger extent counts.
  if (dd == 0) return false;
  // For x from 0 to 10 and y from 0 to 4 the side is 10, widened to 11: x runs from -0.5 to 10.5
  // and y, centred on 2, from -3.5 to 7.5.
  dd *= 1.1;
  const double xm = (xmin + xmax) / 2, ym = (ymin + ymax) / 2;
  out = {xm - dd / 2, xm + dd / 2, ym - dd / 2, ym + dd / 2};
  return true;
}

PlanFocus focuson2d(hg::Handle hfig, const std::vector<hg::Handle>& hh) {
  const hg::Handle ax = getappdata1(hfig, "axes2D").scalar();
  std::vector<hg::Handle> outlines, stl;
  if (hh.empty()) {
    // The search also goes below the direct children, so the parent is compared to keep only
    // objects lying straight on the axes. Handles passed in by the caller are taken without this
    // check.
    for (const char* kind : kOutlineKinds)
      for (const hg::Handle h : hg::findall(ax, {{"Tag", rt::Value(kind)}}))
        if (hg::get_double(h, "Parent") == ax) outlines.push_back(h);
    for (const hg::Handle h : hg::findall(ax, {{"Tag", rt::Value("STL")}}))
      if (hg::get_double(h, "Parent") == ax) stl.push_back(h);
  } else {
    for (const hg::Handle h : hh) (hg::get_string(h, "Tag") == "STL" ? stl : outlines).push_back(h);
  }
  // An empty plan goes back to the default extent that createaxes2d starts with.
  if (outlines.empty() && stl.empty()) {
    const double d = param_axessize();
    hg::set(ax, {{"XLim", rt::Value::row({-d, d})}, {"YLim", rt::Value::row({-d, d})}});
    return PlanFocus::Empty;
  }
  std::vector<double> x, y;
  for (const hg::Handle h : outlines) addpoints(hg::getappdata(h, "polygone"), x, y);
  for (const hg::Handle h : stl) addcolumns(hg::getappdata(h, "X"), hg::getappdata(h, "Y"), x, y);
  PlanLimits l{};
  // Objects exist but give no usable extent, so the present limits stay and the caller is told so.
  if (!framelimits(x, y, l)) return PlanFocus::Unchanged;
  hg::set(ax, {{"XLim", rt::Value::row({l.x1, l.x2})}, {"YLim", rt::Value::row({l.y1, l.y2})}});
  return PlanFocus::Framed;
}

}  // namespace gn
