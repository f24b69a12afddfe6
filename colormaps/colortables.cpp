/*
 * Builds and resamples colour tables held as matrices with one colour per row. The two
 * interpolating functions put their key colours at the places given by unit_positions, so the
 * first and last key sit at exactly 0 and 1 and no lookup falls outside the keys. The fixed
 * palettes are plain constants, and their range differs: itten and param_predefinedcolors use 0 to
 * 255, the axis colours 0 to 1. State outside the arguments is read only by rgb without an
 * argument, which looks at the current figure.
 */
#include "colormaps/colortables.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/num.hpp"

namespace gn {

namespace {

constexpr std::size_t kContinuous = 256;

// n positions from 0 to 1 in equal steps, the ends exact; one position is 0.
std::vector<double> unit_positions(std::size_t n) {
  std::vector<double> p(n, 0.0);
  // Starting at 1 keeps n = 1 away from the division by n - 1; n = 3 gives 0, 0.5, 1.
  for (std::size_t k = 1; k < n; ++k) p[k] = static_cast<double>(k) / static_cast<double>(n - 1);
  return p;
}

}  // namespace

rt::Matrix continuouscolormap(const rt::Matrix& cmap) {
  if (cmap.rows == 0 || cmap.cols == 0)
    throw rt::RuntimeError("continuouscolormap: no key colours.");
  const std::size_t nP = cmap.rows;
  rt::Matrix out(kContinuous, cmap.cols);
  if (nP == 1) {
    for (std::size_t i = 0; i < kContinuous; ++i)
      for (std::size_t c = 0; c < cmap.cols; ++c) out(i, c) = cmap(0, c);
    return out;
  }
  const std::vector<double> p = unit_positions(nP);
  for (std::size_t i = 0; i < kContinuous; ++i) {
    const double x = static_cast<double>(i) / (kContinuous - 1);
    // i0: the last key at or below x; i1: the first key above it, else the last key.
    std::size_t i0 = 0;
    // The positions ascend, so the last match wins. p[0] is 0 and x is never negative, so i0 = 0
    // is a valid start.
    for (std::size_t k = 0; k < nP; ++k)
      if (p[k] - x <= 0) i0 = k;
    std::size_t i1 = nP - 1;
    for (std::size_t k = 0; k < nP; ++k)
      if (p[k] - x > 0) {
        i1 = k;
        break;
      }
    // The indices meet only at x = 1, where no key lies above and the division would be 0 by 0.
    // With three keys and i = 127, x is 127/255, between keys 0 and 1, and t is 254/255. A key hit
    // exactly gives t = 0 and comes back unchanged.
    if (i1 != i0) {
      const double t = (x - p[i0]) / (p[i1] - p[i0]);
      for (std::size_t c = 0; c < cmap.cols; ++c)
        out(i, c) = cmap(i0, c) + t * (cmap(i1, c) - cmap(i0, c));
    } else {
      for (std::size_t c = 0; c < cmap.cols; ++c) out(i, c) = cmap(i0, c);
    }
  }
  return out;
}

rt::Matrix colormapinterpolation(const rt::Matrix& col1, std::size_t n) {
  if (col1.rows == 0 || n == 0)
    throw rt::RuntimeError("colormapinterpolation: an empty map or no colour asked.");
  rt::Matrix out(n, col1.cols);
  if (col1.rows == 1) {
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t c = 0; c < col1.cols; ++c) out(i, c) = col1(0, c);
    return out;
  }
  // Both grids end at exactly 0 and 1, so interp1 has nothing to extrapolate; n = 1 asks only for
  // position 0, the first colour.
  const std::vector<double> x = unit_positions(col1.rows), xi = unit_positions(n);
  for (std::size_t c = 0; c < col1.cols; ++c) {
    const std::vector<double> v = rt::interp1(x, col1.col(c), xi);
    for (std::size_t i = 0; i < n; ++i) out(i, c) = v[i];
  }
  return out;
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

rt::Value param_predefinedcolors() {
  struct Named {
    const char* name;
    double r, g, b;
  };
  static const Named table[] = {
      {"Sand", 243, 227, 139},     {"Glass", 120, 157, 164},      {"Metal1", 151, 134, 103},
      {"Bronze", 97, 78, 26},      {"LightGreen", 154, 214, 155}, {"LightOcre", 251, 221, 102},
      {"BlueSky", 155, 181, 247},  {"SeaBlue", 11, 113, 200},     {"PineGreen", 0, 127, 0},
      {"DarkOrange", 222, 125, 0}, {"DarkRed", 217, 41, 0}};
  constexpr std::size_t n = std::size(table);
  rt::Value colors = rt::Value::cell(n, 2);
  for (std::size_t i = 0; i < n; ++i) {
    colors.set_cell(i, rt::Value(table[i].name));
    // Cells are numbered down the columns: the names fill 0 to n - 1 and the colours follow, so
    // "Sand" is cell 0 and its colour cell 11.
    colors.set_cell(i + n, rt::Value::row({table[i].r, table[i].g, table[i].b}));
  }
  return colors;
}

rt::Matrix param_defaultaxiscolor() {
  return rt::Matrix({{192.0 / 255, 0, 0}, {0, 192.0 / 255, 0}, {0, 64.0 / 255, 128.0 / 255}});
}

rt::Matrix rgb(double nc) {
  // Below two steps per third the ramps would divide by zero.
  const std::size_t s =
      std::max<std::size_t>(2, static_cast<std::size_t>(std::max(0.0, std::ceil(nc / 3))));
  std::vector<double> up(s), down(s);
  for (std::size_t k = 0; k < s; ++k) {
    up[k] = static_cast<double>(k) / static_cast<double>(s - 1);
    down[s - 1 - k] = up[k];
  }
  // Three ramps of s steps share their two inner corner colours, hence the 2 taken off: nc = 256
  // gives s = 86 and 256 colours, nc = 255 gives s = 85 and 253.
  const std::size_t n = 3 * s - 2;
  rt::Matrix colm(n, 3);
  // For s = 2 the four rows are (0,0,1), (0,1,1), (1,1,0) and (1,0,0).
  for (std::size_t k = 0; k < n; ++k) {
    // red: s-1 zeros, up, s-1 ones; green: up, s-2 ones, down; blue: s-1 ones, down, s-1 zeros.
    colm(k, 0) = k < s - 1 ? 0.0 : (k < 2 * s - 1 ? up[k - (s - 1)] : 1.0);
    colm(k, 1) = k < s ? up[k] : (k < 2 * s - 2 ? 1.0 : down[k - (2 * s - 2)]);
    colm(k, 2) = k < s - 1 ? 1.0 : (k < 2 * s - 1 ? down[k - (s - 1)] : 0.0);
  }
  return colm;
}

rt::Matrix rgb() {
  return rgb(static_cast<double>(hg::get(hg::gcf(), "Colormap").rows()));
}

rt::Value fade2gray(const rt::Value& A) {
  const rt::Dims& d = A.dims();
  // The size test must come before d[2], which a two-dimensional value does not have.
  if (!A.is_numeric() || d.size() != 3 || d[2] != 3)
    throw rt::RuntimeError("fade2gray: a true-colour image (m x n x 3) is expected.");
  const std::size_t plane = d[0] * d[1];
  std::vector<double> v = A.to_doubles();
  // The planes lie one after another, so a pixel's channels are `plane` elements apart. The mean
  // is taken before the three are overwritten.
  for (std::size_t i = 0; i < plane; ++i) {
    const double z = (v[i] + v[i + plane] + v[i + 2 * plane]) / 3;
    v[i] = v[i + plane] = v[i + 2 * plane] = z;
  }
  return rt::Value::array(d, v);
}

}  // namespace gn
