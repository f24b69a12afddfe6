// A walk over the pixels of a picture in square tiles, for the copies between the column-major
// pixels of a value and the row-major pixels of the toolkit's pictures and of textures: walked
// along either order alone, the other one touches a new cache line at each pixel, which costs
// seconds on a picture of 8000 x 8000 pixels.
#pragma once

#include <algorithm>
#include <cstddef>

namespace hgqt {

// Calls `pixel(r, c)` once for each row r < rows and column c < cols.
template <class Pixel>
void each_pixel_in_tiles(std::size_t rows, std::size_t cols, Pixel pixel) {
  constexpr std::size_t kTile = 64;
  for (std::size_t c0 = 0; c0 < cols; c0 += kTile)
    for (std::size_t r0 = 0; r0 < rows; r0 += kTile) {
      const std::size_t r1 = std::min(rows, r0 + kTile), c1 = std::min(cols, c0 + kTile);
      for (std::size_t r = r0; r < r1; ++r)
        for (std::size_t c = c0; c < c1; ++c) pixel(r, c);
    }
}

}  // namespace hgqt
