// The number of days a window's maps are computed over, by which their values are shown as
// means per day.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// From the window's Period (date1, date2: day numbers) and OneDayPeriod: N > 1 gives the N
// days (N odd) centred on date1, floor(N / 2) each side of the period; N = 1 one day; 0 the
// days from date1 to date2, at most 365.
double perioddays(hg::Handle hfig);

}  // namespace gn
