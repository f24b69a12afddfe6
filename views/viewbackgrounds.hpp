// Background colours of the separate plan and sky-chart windows: the window and its axes
// painted with the colour (axis lines included, so that they vanish), the marks drawn on it
// in the contrasting colour.
#pragma once

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

void changebackgroundcolor2d(hg::Handle hfig, const rt::Value& colf);
void changebackgroundcolor1d(hg::Handle hfig, const rt::Value& colf);

}  // namespace gn
