// The colours of a read picture's pixels, whatever its kind (indices into a colour map, grey
// levels, or red, green and blue planes), so that pictures read from files of different formats
// compare as the user sees them.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "platform/graphics/toolkit.hpp"

namespace hgqt::testing {

// The colour (0..255 each) of the picture's pixel in row r, column c.
inline std::array<int, 3> colour_at(const hg::Picture& p, std::size_t r, std::size_t c) {
  const rt::Value& m = p.pixels;
  const std::size_t rows = m.dims()[0], plane = rows * m.dims()[1], i = r + c * rows;
  if (!p.colormap.isempty()) {
    const std::size_t n = p.colormap.rows(), k = static_cast<std::size_t>(m[i]);
    return {int(std::lround(255 * p.colormap[k])), int(std::lround(255 * p.colormap[k + n])),
            int(std::lround(255 * p.colormap[k + 2 * n]))};
  }
  if (m.ndims() == 2) return {int(m[i]), int(m[i]), int(m[i])};
  return {int(m[i]), int(m[i + plane]), int(m[i + 2 * plane])};
}

// How many pixels of `got` are not of `want`'s colour: every pixel of `want` when their sizes
// differ.
inline std::size_t pixels_unlike(const hg::Picture& got, const hg::Picture& want) {
  const std::size_t rows = want.pixels.dims()[0], cols = want.pixels.dims()[1];
  if (got.pixels.dims()[0] != rows || got.pixels.dims()[1] != cols) return rows * cols;
  std::size_t unlike = 0;
  for (std::size_t c = 0; c < cols; ++c)
    for (std::size_t r = 0; r < rows; ++r)
      if (colour_at(got, r, c) != colour_at(want, r, c)) ++unlike;
  return unlike;
}

}  // namespace hgqt::testing
