// Resampling of colour maps.
#pragma once

#include <cstddef>

#include "platform/runtime/matrix.hpp"

namespace gn {

// The m x 3 colour map resampled to n colours spread evenly from its first to its last row,
// each colour linearly interpolated between its two neighbouring rows. An empty map or n = 0
// gives an empty map; a map of one row gives n copies of it.
rt::Matrix colormapinterpolation(const rt::Matrix& cmap, std::size_t n);

}  // namespace gn
