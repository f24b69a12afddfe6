// The main window's two rows of commands: the tool bar at the top (26 push tools) and the
// bottom bar of framed read-outs and command texts with their context menus. Every tool,
// clickable read-out and menu item sends "gnomara('Set')"; the command dispatcher acts on
// the tag of the object that called.
#pragma once

#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// The tool bar "MainToolBar" in `hfig`; its handle is stored as handleMainToolBar.
void createTB(hg::Handle hfig);
// The bottom bar, sized from the window's FrameColor, FrameThickness and ToolBarHeight.
void createTB2(hg::Handle hfig);
// The bottom bar placed for a window L pixels wide: as built when it fits, else narrowed so
// that every read-out stays in the window (the wide ones first, 12 pixels at least each).
void fitbottombar(hg::Handle hfig, double L);
// The read-outs' widths from the left for a frame width T, bar height H and window width L.
std::vector<double> bottombarwidths(double T, double H, double L);

}  // namespace gn
