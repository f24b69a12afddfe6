/*
 * Derives the rectangles of the views, frames and slider row from the window's size and the
 * record's FrameThickness and ToolBarHeight, and writes them to the objects found by tag. The
 * height is raised first if needed, since the positions that follow are measured from it. Tags
 * that the window lacks are passed over, so a partly built window can be laid out.
 */
#include "app/mainlayout_minimal.hpp"

#include <algorithm>

#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

void place(const rt::Value& handles, const char* tag, double x, double y, double w, double h) {
  if (!handles.has_field(tag)) return;
  for (hg::Handle o : hg::handles_of(handles.field(tag)))
    if (hg::ishandle(o)) hg::set(o, "Position", rt::Value::row({x, y, w, h}));
}

}  // namespace

void updatefigure(hg::Handle hfig) {
  const rt::Value handles = hg::guihandles(hfig);
  const double ep = getappdata1(hfig, "FrameThickness").scalar();
  const double hb = getappdata1(hfig, "ToolBarHeight").scalar();
  const rt::Value pos = hg::get(hfig, "Position");
  const double L = pos[2];
  double H = pos[3];

  const double Ls = std::max(360.0, H / 2 - 3 * ep - hb);
  // A height of 400 gives a side of 360 and is raised to 432, with the lower left corner kept.
  if (H < 1.2 * Ls) {
    H = 1.2 * Ls;
    hg::set(hfig, "Position", rt::Value::row({pos[0], pos[1], L, H}));
  }
  // The chart touches the window's top and stays one frame width from its right edge.
  const double xs = L - ep - Ls, ys = H - Ls;
  place(handles, "axesS", xs, ys, Ls, Ls + 1);
  place(handles, "axes2D", ep, hb, L - Ls - 3 * ep, H - hb + 1);
  place(handles, "axes3D", xs, hb, Ls, H - Ls - 3 * ep - hb);

  place(handles, "Bottom", 0, 0, L + 1, hb);
  place(handles, "Left", -ep, hb, 2 * ep, H);
  place(handles, "Right", L - ep, hb, 2 * ep, H);
  place(handles, "MidV", xs - ep, hb, ep, H);
  place(handles, "MidH", xs - ep, ys - 3 * ep, Ls + 2 * ep, 3 * ep);

  // The slider row keeps each control's size, centred under the sun chart.
  const double xsm = xs + Ls / 2 - 180, ysm = ys - 1.5 * ep - 6;
  struct Offset {
    const char* tag;
    double dx;
  };
  for (const Offset& o :
       {Offset{"latitudeT", 0}, Offset{"latitudeslider", 20}, Offset{"dateT", 120},
        Offset{"dateslider", 140}, Offset{"timeT", 240}, Offset{"timeslider", 260}}) {
    // A control not yet built leaves its place in the row empty; the others do not close up.
    if (!handles.has_field(o.tag)) continue;
    const hg::Handle h = hg::handles_of(handles.field(o.tag)).front();
    const rt::Value p = hg::get(h, "Position");
    hg::set(h, "Position", rt::Value::row({xsm + o.dx, ysm, p[2], p[3]}));
  }
}

}  // namespace gn
