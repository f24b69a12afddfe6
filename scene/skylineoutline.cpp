/*
 * Counts steps between neighbouring azimuths and adds steps + 1 for each drawn segment: 0 to 2.5
 * degrees gives 3 steps, so 4 points.
 */
#include "scene/skylineoutline.hpp"

#include <cmath>

namespace gn {

double skylinesteps(double a1, double a2) {
  const double m = std::ceil(a2 - a1);
  // Negated so that NaN is refused too.
  if (!(m >= 0)) return -1;
  return m == 0 ? 1 : m;
}

double skylineoutlinepoints(const rt::Matrix& P) {
  if (P.cols < 2) return 0;
  double n = 0;
  for (std::size_t k = 0; k + 1 < P.rows; ++k) {
    const double m = skylinesteps(P(k, 0), P(k + 1, 0));
    if (m >= 0) n += m + 1;
  }
  return n;
}

}  // namespace gn
