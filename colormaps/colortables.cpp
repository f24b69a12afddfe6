#include "colormaps/colortables.hpp"

#include <algorithm>
#include <cmath>

#include "platform/runtime/errors.hpp"

namespace gn {

rt::Matrix continuouscolormap(const rt::Matrix& colours) {
  if (colours.rows == 0 || colours.cols == 0)
    throw rt::RuntimeError("continuouscolormap: no control colours.");
  constexpr std::size_t kSize = 256;
  const std::size_t n = colours.rows;
  rt::Matrix map(kSize, colours.cols);
  for (std::size_t k = 0; k < kSize; ++k) {
    // Position of k/255 among the control colours, which sit at i/(n-1).
    const double t = static_cast<double>(k) / (kSize - 1) * static_cast<double>(n - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(std::floor(t)), n > 1 ? n - 2 : 0);
    const double f = n > 1 ? t - static_cast<double>(i) : 0.0;
    for (std::size_t c = 0; c < colours.cols; ++c) {
      const double a = colours(i, c);
      const double b = n > 1 ? colours(i + 1, c) : a;
      map(k, c) = a + f * (b - a);
    }
  }
  return map;
}

rt::Matrix itten() {
  return rt::Matrix({{66, 0, 136},
                     {0, 60, 174},
                     {1, 89, 197},
                     {1, 140, 193},
                     {60, 155, 70},
                     {142, 180, 0},
                     {251, 228, 0},
                     {255, 155, 0},
                     {249, 125, 0},
                     {251, 78, 0},
                     {199, 1, 14},
                     {169, 6, 125}});
}

}  // namespace gn
