/*
 * Turns a picture's pixel counts into metres, then sends each corner through one rotate-and-shift
 * step that fills both the outline P and the grids X and Y, so the two agree.
 */
#include "scene/meshimage.hpp"

#include <cmath>
#include <numbers>

namespace gn {

ImageMesh meshimage(double dy, double dx, double scale, const std::array<double, 2>& pos,
                    double alpha) {
  const double a = alpha * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  const double W = scale * dx, H = scale * dy;
  const auto place = [&](double u, double v) {
    return std::array<double, 2>{pos[0] + u * c - v * s, pos[1] + u * s + v * c};
  };
  ImageMesh m{rt::Matrix(4, 2), rt::Matrix(2, 2), rt::Matrix(2, 2)};
  const double us[4] = {0, W, W, 0}, vs[4] = {0, 0, H, H};
  for (std::size_t k = 0; k < 4; ++k) {
    const auto p = place(us[k], vs[k]);
    m.P(k, 0) = p[0];
    m.P(k, 1) = p[1];
  }
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t j = 0; j < 2; ++j) {
      // P runs round the outline and the grid row by row: X(1, 0) holds row 3 of P.
      const auto p = place(j ? W : 0, i ? H : 0);
      m.X(i, j) = p[0];
      m.Y(i, j) = p[1];
    }
  return m;
}

}  // namespace gn
