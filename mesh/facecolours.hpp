// One colour per face from a group number per face, the groups spread over a colour map.
#pragma once

#include <optional>
#include <vector>

#include "platform/runtime/matrix.hpp"

namespace gn {

// cmap nbc x 3; indi the group (1..) of each face; nbi the number of groups (counted from indi
// when absent); iperm 1 = fixed reordering, 2 = shuffled map, 3 = shuffled repeated list.
// Throws rt::RuntimeError for a group number outside the colour list.
rt::Matrix onecolorperface(const rt::Matrix& cmap, std::optional<double> nbi,
                           const std::vector<double>& indi, int iperm = 3);

// Rows taken alternately from the start and the end: 1, n, 2, n-1, ...
rt::Matrix permute12(const rt::Matrix& A);

}  // namespace gn
