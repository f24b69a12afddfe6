// The room an axes' texts may take around its plot box: texts are drawn where they stand,
// outside the plot box too, but never over another axes of the window.
#pragma once

#include <array>
#include <vector>

#include "platform/graphics/graphics.hpp"

namespace hgqt {

// Room = pixels left, bottom, right, top of a plot box.
using Room = std::array<double, 4>;

// `room` around plot box `box` cut short of every box of `others` beside it (figure pixels
// [x y width height], all of one figure): up to the gap between them, so that the room ends
// where the other begins. A box overlapping `box` (an inset, a layer over it) cuts nothing. A
// box beside a corner is cut from only when the room would reach it both ways, on its left or
// right side.
Room room_beside(Room room, const hg::Rect& box, const std::vector<hg::Rect>& others);

}  // namespace hgqt
