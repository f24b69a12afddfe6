// What the outline benchmarks share: a long concave plan outline.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace gn::bench {

// An outline of n corners: a circle of radius r whose rim waves in and out by 10 % twenty
// times around, centred on (cx, cy).
inline std::vector<std::array<double, 2>> wavy_outline(std::size_t n, double r = 100, double cx = 0,
                                                       double cy = 0) {
  std::vector<std::array<double, 2>> p(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double a = 2 * M_PI * double(k) / double(n);
    const double rk = r * (1 + 0.1 * std::sin(20 * a));
    p[k] = {cx + rk * std::cos(a), cy + rk * std::sin(a)};
  }
  return p;
}

}  // namespace gn::bench
