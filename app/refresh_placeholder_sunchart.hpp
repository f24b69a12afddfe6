// Refreshes of the main window's controls that the sun chart calls and that do nothing yet:
// the controls they rewrite are not built.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// The town, latitude, altitude and north text of the sun chart.
void updatelatitudeville(hg::Handle hfig);
// Switches, menus and read-outs of the tool bar and bottom bar.
void updatebuttons(hg::Handle hfig);

}  // namespace gn
