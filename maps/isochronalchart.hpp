// The background of the isochronal chart: x is the solar hour (0..24), y the day counted
// from 21 June (or from 21 December when the chart is cut there). It carries the hour and
// date grid, the lines of constant sun height from the horizon to 80 degrees with their
// labels, and the night zones.
#pragma once

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Adds the chart's objects to axes ha for latitude alpha and cut month icut (6 or 12), and
// sets the day axis (ticks on the 21st of each month, limits). prop is the isochronal
// properties record: `grid` and `sunheight` show or hide the grid and the sun-height lines
// above the horizon, `nightcolor` colours the night zones.
void drawisochronal(hg::Handle ha, double alpha, double icut, const rt::Value& prop);

}  // namespace gn
