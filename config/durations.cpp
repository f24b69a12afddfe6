/*
 * Turns hours into text and counts distinct values. Both functions work on their arguments alone
 * and keep no state.
 */
#include "config/durations.hpp"

#include <algorithm>
#include <cmath>

#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"

namespace gn {

std::string hourstring2(double va) {
  const double d = va / 24;
  double nbd = std::floor(d);
  double nbh = std::floor((d - nbd) * 24);
  // Rounding can give 60 minutes, which is carried upwards before any text is chosen. 47.999
  // splits into 1 day, 23 hours and 60 minutes, carries to 2 days 0:00 and prints "2 days".
  double nbm = rt::round((d * 24 - nbd * 24 - nbh) * 60);
  if (nbm == 60) {
    nbh += 1;
    nbm = 0;
    if (nbh == 24) {
      nbd += 1;
      nbh = 0;
    }
  }
  if (nbd == 1) {  // from 24 to just under 48 hours the text stays in hours
    nbh += 24;
    nbd = 0;
  }
  if (nbd != 0 && nbh == 0 && nbm == 0) return rt::sprintf("%i days", {nbd});
  if (nbd != 0) return rt::sprintf("%i days %i:%02i", {nbd, nbh, nbm});
  return rt::sprintf("%i:%02i", {nbh, nbm});
}

UniqueCount uniquecount(const std::vector<double>& A) {
  std::vector<double> numbers;
  std::size_t nans = 0;
  for (double a : A) {
    if (std::isnan(a))
      ++nans;
    else
      numbers.push_back(a);
  }
  // NaNs were set aside above because they have no place in the ordering that std::sort needs.
  // Sorting puts equal values side by side, so comparing with the last entry is enough.
  std::sort(numbers.begin(), numbers.end());
  UniqueCount r;
  for (double x : numbers) {
    if (!r.B.empty() && r.B.back() == x) {
      r.ncount.back() += 1;
    } else {
      r.B.push_back(x);
      r.ncount.push_back(1);
    }
  }
  // Fewer entries than numbers means some value was merged. For {1, 1, NaN, NaN} that is 1 < 2, so
  // the NaNs share one entry with count 2.
  const bool repeats = r.B.size() < numbers.size();
  if (!repeats) {
    // Every element is an entry of its own, each NaN included.
    r.B.insert(r.B.end(), nans, std::nan(""));
    r.ncount.insert(r.ncount.end(), nans, 1.0);
  } else if (nans > 0) {
    r.B.push_back(std::nan(""));
    r.ncount.push_back(static_cast<double>(nans));
  }
  return r;
}

}  // namespace gn
