/*
 * Finds the item drawn at a figure pixel by projecting vertices to the window and testing them
 * there in two dimensions. pick takes camera and viewport from the list's look, sends faces,
 * segments and markers through project, and gets a depth from triangle_depth or segment_depth,
 * where infinity means a miss. One best depth runs through all items and all three kinds, so a
 * line can win over another item's face.
 */
#include "platform/graphics/qt/picking.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hgqt {

bool project(const std::array<double, 16>& m, const hg::Viewport& vp, const float* p, double& px,
             double& py, double& depth) {
  const double x = p[0], y = p[1], z = p[2];
  const double cx = m[0] * x + m[1] * y + m[2] * z + m[3];
  const double cy = m[4] * x + m[5] * y + m[6] * z + m[7];
  const double cz = m[8] * x + m[9] * y + m[10] * z + m[11];
  const double cw = m[12] * x + m[13] * y + m[14] * z + m[15];
  // The negated test also turns away a NaN cw, which a NaN coordinate gives even where its factor
  // is 0. The outputs are then left unset.
  if (!(cw > 0)) return false;
  // With vp.x 50 and vp.w 200, a cx / cw of -0.5 lands on pixel 100.
  px = vp.x + (cx / cw + 1) / 2 * vp.w;
  py = vp.y + (cy / cw + 1) / 2 * vp.h;
  depth = cz / cw;
  return true;
}

namespace {

// Depth of the triangle (a, b, c) at (px, py), or infinity when the point is outside it.
double triangle_depth(const double a[3], const double b[3], const double c[3], double px,
                      double py) {
  // Twice the signed area: dividing by it cancels the sign, so either winding works. It is zero
  // for a triangle seen edge-on.
  const double d = (b[1] - c[1]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[1] - c[1]);
  if (d == 0) return std::numeric_limits<double>::infinity();
  const double l1 = ((b[1] - c[1]) * (px - c[0]) + (c[0] - b[0]) * (py - c[1])) / d;
  const double l2 = ((c[1] - a[1]) * (px - c[0]) + (a[0] - c[0]) * (py - c[1])) / d;
  const double l3 = 1 - l1 - l2;
  // A little slack keeps rounding from losing a pixel that lies right on an edge.
  constexpr double e = -1e-9;
  if (l1 < e || l2 < e || l3 < e) return std::numeric_limits<double>::infinity();
  return l1 * a[2] + l2 * b[2] + l3 * c[2];
}

// Depth at the point of segment (a, b) nearest to (px, py) when within tol pixels.
double segment_depth(const double a[3], const double b[3], double px, double py, double tol) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - a[0]) * dx + (py - a[1]) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double qx = a[0] + t * dx - px, qy = a[1] + t * dy - py;
  if (qx * qx + qy * qy > tol * tol) return std::numeric_limits<double>::infinity();
  return a[2] + t * (b[2] - a[2]);
}

}  // namespace

hg::Handle pick(const DrawList& list, double px, double py, double tolerance) {
  const AxesLook& look = list.look();
  const hg::Viewport& vp = look.view.viewport;
  const auto clip = hg::clip_matrix(look.view);
  double best = std::numeric_limits<double>::infinity();
  hg::Handle hit = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Later items are drawn over earlier ones at equal depth: ties go to the newer.
  for (const DrawItem* it : list.items()) {
    if (!it->visible || !it->hit_test) continue;
    double p[3][3];
    bool ok[3];
    // Nine floats make a triangle, so 18 floats give k = 0 and 3, and an incomplete last triangle
    // is not read.
    for (std::size_t k = 0; 3 * k + 8 < it->tri_xyz.size(); k += 3) {  // k: first vertex
      for (int c = 0; c < 3; ++c)
        ok[c] = project(clip, vp, &it->tri_xyz[3 * (k + static_cast<std::size_t>(c))], p[c][0], p[c][1], p[c][2]);
      if (!(ok[0] && ok[1] && ok[2])) continue;
      const double d = triangle_depth(p[0], p[1], p[2], px, py);
      if (d < inf && d <= best) best = d, hit = it->handle;
    }
    for (std::size_t k = 0; 3 * k + 5 < it->seg_xyz.size(); k += 2) {
      if (!project(clip, vp, &it->seg_xyz[3 * k], p[0][0], p[0][1], p[0][2]) ||
          !project(clip, vp, &it->seg_xyz[3 * k + 3], p[1][0], p[1][1], p[1][2]))
        continue;
      const double d = segment_depth(p[0], p[1], px, py, tolerance + it->line_width / 2);
      if (d < inf && d <= best) best = d, hit = it->handle;
    }
    // The larger of the two, not their sum: at tolerance 3, size 4 reaches 3 pixels and size 10
    // reaches 5.
    const double reach = std::max(tolerance, it->marker_size / 2.0);
    for (std::size_t k = 0; 3 * k + 2 < it->mark_xyz.size(); ++k) {
      if (!project(clip, vp, &it->mark_xyz[3 * k], p[0][0], p[0][1], p[0][2])) continue;
      const double dx = p[0][0] - px, dy = p[0][1] - py;
      if (dx * dx + dy * dy <= reach * reach && p[0][2] <= best) best = p[0][2], hit = it->handle;
    }
  }
  return hit;
}

}  // namespace hgqt
