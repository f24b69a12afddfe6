/*
 * Gives each face a row of a colour map, picked by its group number. The map or its repeated row
 * list may be reordered first, then each group number indexes that list, so faces of one group
 * share a colour.
 */
#include "mesh/facecolours.hpp"

#include <cmath>
#include <set>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/num.hpp"

namespace gn {

rt::Matrix permute12(const rt::Matrix& A) {
  const std::size_t n = A.rows;
  if (n <= 2) return A;
  std::vector<std::size_t> order;
  for (std::size_t lo = 0, hi = n - 1; order.size() < n; ++lo, --hi) {
    order.push_back(lo);
    // With an odd row count both ends meet on the middle row, which this check takes only once.
    if (order.size() < n) order.push_back(hi);
  }
  return A.rows_of(order);
}

rt::Matrix onecolorperface(const rt::Matrix& cmap, std::optional<double> nbi,
                           const std::vector<double>& indi, int iperm) {
  const double groups =
      nbi ? *nbi : static_cast<double>(std::set<double>(indi.begin(), indi.end()).size());
  const std::size_t nbc = cmap.rows;
  rt::Matrix map = cmap;
  if (iperm == 2) {
    std::vector<std::size_t> rows;
    for (std::size_t k : rt::randperm(nbc)) rows.push_back(k - 1);
    map = cmap.rows_of(rows);
  } else if (iperm == 1) {
    map = permute12(cmap);
  }
  // 100 groups on 64 rows give 2 copies, a list of 128; 3 groups on 5 rows give 1.
  const std::size_t n2 = nbc == 0 ? 0 : static_cast<std::size_t>(std::ceil(groups / double(nbc)));
  std::vector<std::size_t> list;  // rows of map, repeated n2 times
  for (std::size_t r = 0; r < n2; ++r)
    for (std::size_t k = 0; k < nbc; ++k) list.push_back(k);
  if (iperm == 3) {
    std::vector<std::size_t> shuffled;
    for (std::size_t k : rt::randperm(list.size())) shuffled.push_back(list[k - 1]);
    list = std::move(shuffled);
  }
  std::vector<std::size_t> rows;
  rows.reserve(indi.size());
  for (double g : indi) {
    // The negated test also refuses NaN. The bound is the list length, not the number of groups.
    if (!(g >= 1 && g <= static_cast<double>(list.size())) || g != std::floor(g))
      throw rt::RuntimeError("group number outside the colour list");
    rows.push_back(list[static_cast<std::size_t>(g) - 1]);
  }
  rt::Matrix A = map.rows_of(rows);
  return A;
}

}  // namespace gn
