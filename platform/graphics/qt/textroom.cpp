/*
 * Trims the room asked for around a plot box, one neighbour at a time, so each cut is measured
 * against the room left by those before it.
 */
#include "platform/graphics/qt/textroom.hpp"

#include <algorithm>
#include <cmath>

namespace hgqt {

namespace {

enum Side { kLeft, kBottom, kRight, kTop };

// Drawn edges: positions are rounded to whole pixels when drawn.
struct Edges {
  double x0, y0, x1, y1;
};

// Position and size are rounded separately: x 308.6 with width 100 gives edges 309 and 409.
Edges edges(const hg::Rect& r) {
  const double x = std::round(r[0]), y = std::round(r[1]);
  return {x, y, x + std::round(r[2]), y + std::round(r[3])};
}

}  // namespace

Room room_beside(Room room, const hg::Rect& box, const std::vector<hg::Rect>& others) {
  const Edges b = edges(box);
  for (const hg::Rect& other : others) {
    const Edges o = edges(other);
    // Touching edges count as beside, with a gap of 0.
    const bool right = o.x0 >= b.x1, left = o.x1 <= b.x0, above = o.y0 >= b.y1,
               below = o.y1 <= b.y0;
    const int across = right ? kRight : left ? kLeft : -1;
    const int along = above ? kTop : below ? kBottom : -1;
    const double gap_x = right ? o.x0 - b.x1 : b.x0 - o.x1;
    const double gap_y = above ? o.y0 - b.y1 : b.y0 - o.y1;
    if (across >= 0 && along < 0) {
      room[across] = std::min(room[across], gap_x);
    } else if (along >= 0 && across < 0) {
      // Beside a corner, both gaps must be smaller than the room; then only the sideways room
      // shrinks.
      room[along] = std::min(room[along], gap_y);
    } else if (across >= 0 && room[across] > gap_x && room[along] > gap_y) {
      room[across] = gap_x;
    }
  }
  for (double& r : room) r = std::max(r, 0.0);
  return room;
}

}  // namespace hgqt
