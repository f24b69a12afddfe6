/*
 * Counts the days a map covers from the window's period keys.
 */
#include "scene/mapperiod.hpp"

#include <algorithm>
#include <cmath>

#include "ui/appdata.hpp"

namespace gn {

double perioddays(hg::Handle hfig) {
  const rt::Value period = getappdata1(hfig, "Period");
  const double d1 = getfield1(period, "date1").scalar(), d2 = getfield1(period, "date2").scalar();
  const double N = getappdata1(hfig, "OneDayPeriod").scalar();
  if (N > 1) {
    // With date1 = date2 and N = 5, k is 2 and the result 5; N = 4 gives 5 too.
    const double k = std::floor(N / 2);
    return (d2 + k) - (d1 - k) + 1;
  }
  if (N != 0) return 1;
  return std::min(d2 - d1 + 1, 365.0);
}

}  // namespace gn
