/*
 * Centres copies of the points on their mean before triangulating; the shift keeps order and
 * shape, so the resulting point numbers still index X and Y.
 */
#include "mesh/plandelaunay.hpp"

#include <cstddef>

#include "platform/runtime/num.hpp"

namespace gn {

rt::Matrix delaunay1(const std::vector<double>& X, const std::vector<double>& Y) {
  const std::size_t n = X.size();
  double x0 = 0, y0 = 0;
  for (std::size_t i = 0; i < n; ++i) x0 += X[i], y0 += Y[i];
  if (n) x0 /= static_cast<double>(n), y0 /= static_cast<double>(n);
  std::vector<double> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = X[i] - x0, y[i] = Y[i] - y0;
  return rt::delaunay(x, y);
}

}  // namespace gn
