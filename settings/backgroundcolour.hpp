// The main window's background colour: the window, its sun chart, plan and 3D view take the
// colour, and every line, text and marker that must stay readable on it takes the
// contrasting colour (black on light backgrounds, white on dark ones).
#pragma once

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Records `colf` as `BackGroundColor` of main window hfig and repaints the window with it.
// Objects the window does not hold are passed over. Does not touch the save status.
void changebackgroundcolor(hg::Handle hfig, const rt::Value& colf);

}  // namespace gn
