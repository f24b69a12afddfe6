// Duration texts with days, and counts of distinct values.
#pragma once

#include <string>
#include <vector>

namespace gn {

// A duration in hours as "H:MM" below two days ("30:15"), "N days" or "N days H:MM" from
// two days on.
std::string hourstring2(double va);

struct UniqueCount {
  std::vector<double> B;       // distinct values, ascending
  std::vector<double> ncount;  // how often each occurs
};
// The distinct values of A with their counts. NaNs: when no value repeats each NaN is an
// entry of its own (count 1); otherwise they form one NaN entry, last, counting them all.
UniqueCount uniquecount(const std::vector<double>& A);

}  // namespace gn
