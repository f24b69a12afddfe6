/*
 * Turns each output index into a fractional source row and blends the two map rows around it.
 */
#include "colormaps/colormapinterpolation.hpp"

#include <algorithm>
#include <cmath>

namespace gn {

rt::Matrix colormapinterpolation(const rt::Matrix& cmap, std::size_t n) {
  if (cmap.rows == 0 || n == 0) return rt::Matrix(0, cmap.cols);
  rt::Matrix out(n, cmap.cols);
  const double last = static_cast<double>(cmap.rows - 1);
  for (std::size_t k = 0; k < n; ++k) {
    // With 3 rows and n = 5, k = 1 lands at t = 0.5; n = 1 would divide 0 by 0, so it takes the
    // first row.
    const double t = n == 1 ? 0 : last * static_cast<double>(k) / static_cast<double>(n - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(std::floor(t)), cmap.rows - 1);
    // On the last row j equals i, so no row past the end is read.
    const std::size_t j = std::min(i + 1, cmap.rows - 1);
    const double f = t - static_cast<double>(i);
    for (std::size_t c = 0; c < cmap.cols; ++c) out(k, c) = (1 - f) * cmap(i, c) + f * cmap(j, c);
  }
  return out;
}

}  // namespace gn
