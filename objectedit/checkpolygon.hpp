// Cleaning of a clicked outline: repeated points and points on the line between their
// neighbours removed, then counter-clockwise order ("area to the left").
#pragma once

#include "platform/runtime/matrix.hpp"

namespace gn {

// P: n x 2, one row [x y] per vertex, implicitly closed. Each correction that changes
// something is reported on the console ("Removing 1 merged points ...", "Removing 2 aligned
// points ...", "Flip polygon to be area to the left ..."). The orientation follows the sign
// of the enclosed area. The result may hold fewer than three rows: the caller decides.
rt::Matrix checkpolygon(const rt::Matrix& P);

}  // namespace gn
