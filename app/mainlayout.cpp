/*
 * Turns the window's size and two values of its record, FrameThickness and ToolBarHeight, into
 * pixel rectangles for the objects found by tag. updatefigure(hfig) settles the height first
 * because the later positions derive from it, then places the views, the frames and the slider
 * row. The plan's limits are refitted before its background and grid are redrawn, and the screen
 * check comes last, on the final size. refreshlayoutandsun runs this layout ahead of the sun
 * chart's own redraws.
 */
#include "app/mainlayout.hpp"

#include <algorithm>

#include "app/controlsrefresh.hpp"
#include "app/maintoolbars.hpp"
#include "app/plangrid.hpp"
#include "platform/graphics/graphics.hpp"
#include "sunchart/projectionswitch.hpp"
#include "sunchart/slidersrefresh.hpp"
#include "sunchart/sunchart.hpp"
#include "ui/appdata.hpp"
#include "views/planaxes.hpp"

namespace gn {

namespace {

// A tag may stand for several objects: they all get the same rectangle, and handles that are no
// longer live are skipped.
void place(const rt::Value& handles, const char* tag, double x, double y, double w, double h) {
  for (hg::Handle o : hg::handles_of(getfield1(handles, tag)))
    if (hg::ishandle(o)) hg::set(o, "Position", rt::Value::row({x, y, w, h}));
}

std::array<double, 4> rect(const rt::Value& v) {
  return {v[0], v[1], v[2], v[3]};
}

void fitlimits(hg::Handle ax, double ratio) {
  const rt::Value xl = hg::get(ax, "XLim"), yl = hg::get(ax, "YLim");
  const std::array<double, 4> lim = equalscalelimits({xl[0], xl[1], yl[0], yl[1]}, ratio);
  hg::set(ax,
          {{"XLim", rt::Value::row({lim[0], lim[1]})}, {"YLim", rt::Value::row({lim[2], lim[3]})}});
}

// Stores the ratio in the axes as well as applying it, which is where equalscaleplan reads it back
// later. L2 must not be zero.
void fitplan(hg::Handle ax, double L2, double H2) {
  const double ratio = H2 / L2;
  fitlimits(ax, ratio);
  hg::set(ax, "PlotBoxAspectRatio", rt::Value::row({1, ratio, 1}));
}

// The slider row keeps each control's size; offsets from the row's left end.
void placesliders(const rt::Value& handles, double xsm, double ysm) {
  struct Offset {
    const char* tag;
    double dx;
  };
  for (const Offset& o :
       {Offset{"latitudeT", 0}, Offset{"latitudeslider", 20}, Offset{"dateT", 120},
        Offset{"dateslider", 140}, Offset{"timeT", 240}, Offset{"timeslider", 260}}) {
    // The first handle is taken without a test, so the tag must name at least one object.
    const hg::Handle h = hg::handles_of(getfield1(handles, o.tag)).front();
    const rt::Value p = hg::get(h, "Position");
    hg::set(h, "Position", rt::Value::row({xsm + o.dx, ysm, p[2], p[3]}));
  }
}

}  // namespace

// With ep 8 and hb 25, a height of 1000 gives 500 - 24 - 25 = 451, while 768 gives 335 and so the
// minimum of 360.
double sunchartside(double H, double ep, double hb) {
  return std::max(360.0, H / 2 - 3 * ep - hb);
}

std::array<double, 4> equalscalelimits(const std::array<double, 4>& lim, double ratio) {
  const double xm = (lim[0] + lim[1]) / 2, ym = (lim[2] + lim[3]) / 2;
  const double dx = lim[1] - lim[0], dy = lim[3] - lim[2];
  // The x span is kept and y becomes ratio * dx about its centre: [-10 10 0 10] at ratio 2 gives a
  // y span of 40 about 5, so -15 to 25.
  if (ratio > 1) return {lim[0], lim[1], ym - ratio * dx / 2, ym + ratio * dx / 2};
  // Here y is kept: [0 100 -5 5] at ratio 0.5 gives an x span of 10 / 0.5 = 20 about 50, so 40 to
  // 60.
  return {xm - dy / ratio / 2, xm + dy / ratio / 2, lim[2], lim[3]};
}

void equalscaleplan(hg::Handle hfig) {
  const hg::Handle ax = getappdata1(hfig, "axes2D").scalar();
  const rt::Value box = hg::get(ax, "PlotBoxAspectRatio");
  if (box[0] > 0 && box[1] > 0) fitlimits(ax, box[1] / box[0]);
}

bool offscreen(const std::array<double, 4>& pos, double Ws, double Hs) {
  const auto [x, y, w, h] = pos;
  // Pixels count from 1, so a far edge may reach the screen size plus one: on a width of 1920, x
  // 897 with w 1024 ends at 1921 and passes, 898 does not.
  return x < 1 || x + w > Ws + 1 || y < 1 || y + h + 46 > Hs + 1;
}

void updatefigure(hg::Handle hfig) {
  const rt::Value handles = hg::guihandles(hfig);
  const double ep = getappdata1(hfig, "FrameThickness").scalar();
  const double hb = getappdata1(hfig, "ToolBarHeight").scalar();
  const rt::Value pos = hg::get(hfig, "Position");
  const double L = pos[2];
  double H = pos[3];

  const double Ls = sunchartside(H, ep, hb);
  if (H < 1.2 * Ls) {
    // The side stays valid after the raise: 400 gives 360, the height becomes 432, and 432 still
    // gives 360. The lower left corner is kept, so the window grows upward.
    H = 1.2 * Ls;
    hg::set(hfig, "Position", rt::Value::row({pos[0], pos[1], L, H}));
  }
  const double xs = L - ep - Ls, ys = H - Ls;
  place(handles, "axesS", xs, ys, Ls, Ls + 1);

  // The three frame widths are the left edge, MidV and the right edge: a window 1024 wide with ep
  // 8 and a chart of 360 leaves 640.
  const double L2 = L - Ls - 3 * ep, H2 = H - hb;
  place(handles, "axes2D", ep, hb, L2, H2 + 1);
  fitplan(getfield1(handles, "axes2D").scalar(), L2, H2);
  updatepatch2d(hfig);

  // The 3D view's top lies 3 frame widths below the sun chart.
  place(handles, "axes3D", xs, hb, Ls, H - Ls - 3 * ep - hb);

  place(handles, "Bottom", 0, 0, L + 1, hb);
  fitbottombar(hfig, L);
  // Half of this frame lies outside the window, so ep pixels of it show; the right frame does the
  // same.
  place(handles, "Left", -ep, hb, 2 * ep, H);
  place(handles, "Right", L - ep, hb, 2 * ep, H);
  place(handles, "MidV", xs - ep, hb, ep, H);
  place(handles, "MidH", xs - ep, ys - 3 * ep, Ls + 2 * ep, 3 * ep);

  // A 360-pixel row centred under the sun chart and in the height of the band MidH.
  placesliders(handles, xs + Ls / 2 - 180, ys - 1.5 * ep - 6);

  // Must follow fitplan, so that the grid covers the new limits.
  updategrid(hfig);

  const rt::Value screen = hg::get(hg::kRoot, "ScreenSize");
  // The position is read again because the height may have been raised above.
  if (offscreen(rect(hg::get(hfig, "Position")), screen[2], screen[3]))
    hg::movegui(hfig, "onscreen");
}

void updatefigure() {
  updatefigure(hg::gcf());
}

void refreshlayoutandsun(hg::Handle hfig) {
  updatefigure(hfig);
  generatets(hfig);
  updatelatitudeville(hfig);
  updatepositionsolaire(hfig);
  updateanglessolaires(hfig);
  updatedateheure(hfig);
  updatesliders(hfig);
}

}  // namespace gn
