/*
 * Builds a town of boxes, one to a square block, with map points at a fixed height around them. A
 * single seeded generator supplies two widths and a height for each box in turn, so changing the
 * order of draws changes the town. The footprints kept on the way let the point loop drop points
 * under a box.
 */
#include "tools/common/synthetic_town.hpp"

#include <cmath>
#include <random>

namespace gn::tools {

SceneInput synthetic_town(const SyntheticTownSpec& spec) {
  SceneInput s;
  std::mt19937 rng(spec.seed);
  // At most 0.7 of a block and centred in it, so at least 0.15 of a block stays free on each side.
  std::uniform_real_distribution<double> side(0.4 * spec.block, 0.7 * spec.block);
  std::uniform_real_distribution<double> height(6, 30);
  const int per_row = std::max(1, static_cast<int>(std::ceil(std::sqrt(spec.boxes))));
  struct Footprint {
    double x0, x1, y0, y1;
  };
  std::vector<Footprint> feet;
  for (int b = 0; b < spec.boxes; ++b) {
    const double cx = (b % per_row + 0.5) * spec.block, cy = (b / per_row + 0.5) * spec.block;
    const double wx = side(rng) / 2, wy = side(rng) / 2, h = height(rng);
    const Footprint f{cx - wx, cx + wx, cy - wy, cy + wy};
    feet.push_back(f);
    // Vertex numbers are 1-based: base to base + 3 are the ground corners, and adding 4 gives the
    // roof corner above.
    const std::int32_t base = static_cast<std::int32_t>(s.X.size()) + 1;
    const double xs[4] = {f.x0, f.x1, f.x1, f.x0}, ys[4] = {f.y0, f.y0, f.y1, f.y1};
    for (double z : {0.0, h})
      for (int c = 0; c < 4; ++c) {
        s.X.push_back(xs[c]);
        s.Y.push_back(ys[c]);
        s.Z.push_back(z);
      }
    for (std::int32_t c = 0; c < 4; ++c) {  // walls facing out
      const std::int32_t a = base + c, b2 = base + (c + 1) % 4;
      s.faces.insert(s.faces.end(), {a, b2, b2 + 4, a, b2 + 4, a + 4});
    }
    s.faces.insert(s.faces.end(), {base + 4, base + 5, base + 6, base + 4, base + 6, base + 7});
  }
  const int rows = (spec.boxes + per_row - 1) / per_row;
  const double width = per_row * spec.block, depth = rows * spec.block;
  for (double y = spec.point_spacing / 2; y < depth; y += spec.point_spacing)
    for (double x = spec.point_spacing / 2; x < width; x += spec.point_spacing) {
      // The last row may be partly empty: 5 boxes make 2 rows of 3, and block 5 has no footprint
      // to test.
      const int b = static_cast<int>(y / spec.block) * per_row + static_cast<int>(x / spec.block);
      if (b < spec.boxes) {
        const Footprint& f = feet[b];
        if (x >= f.x0 && x <= f.x1 && y >= f.y0 && y <= f.y1) continue;  // inside a box
      }
      s.PX.push_back(x);
      s.PY.push_back(y);
      s.PZ.push_back(1.5);
    }
  return s;
}

}  // namespace gn::tools
