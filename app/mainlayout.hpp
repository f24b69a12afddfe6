// Placing the parts of the main window for its size: the plan on the left at equal scale,
// the square sun chart at the top right, the 3D view below it, the slider row between them,
// the frames and the bottom bar; the window is kept tall enough and on the screen.
#pragma once

#include <array>

#include "platform/graphics/callback.hpp"

namespace gn {

void updatefigure(hg::Handle hfig);
void updatefigure();  // the current window
// The layout, the sun paths, the site texts, the sun state and the sliders redrawn from the
// window's record, in the order of every full refresh (a new window, a model read).
void refreshlayoutandsun(hg::Handle hfig);

// Side of the sun chart for a window of height H, frame width ep and bottom-bar height hb.
double sunchartside(double H, double ep, double hb);

// The plan limits [x1 x2 y1 y2] widened in x or y so that a plan area `ratio` (height /
// width) times as high as wide shows one metre alike in x and y.
std::array<double, 4> equalscalelimits(const std::array<double, 4>& lim, double ratio);

// The plan's limits widened, about their centre, to the shape of the plan's box (its plot
// box aspect ratio), so that one metre shows alike in x and y; after a framing of the plan
// on square limits.
void equalscaleplan(hg::Handle hfig);

// True when a window at [x y w h] on a screen Ws x Hs must be moved back onto it (its top
// edge plus the 46 pixels of the title bar count).
bool offscreen(const std::array<double, 4>& pos, double Ws, double Hs);

}  // namespace gn
