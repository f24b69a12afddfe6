// Colour tables that windows take their defaults from.
#pragma once

#include "platform/runtime/matrix.hpp"

namespace gn {

// The 256-colour map through the control colours (one per row, spread evenly over 0..1),
// interpolated linearly at k/255. One control colour gives a plain map; none raises
// rt::RuntimeError.
rt::Matrix continuouscolormap(const rt::Matrix& colours);

// The 12 colours of the colour circle, RGB from 0 to 255, one per row.
rt::Matrix itten();

}  // namespace gn
