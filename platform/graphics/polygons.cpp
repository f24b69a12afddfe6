#include "platform/graphics/polygons.hpp"

#include <cmath>

namespace hg {

// Newell's normal of a polygon (right-hand rule, length twice its area).
Vec3 newell(const std::vector<Vec3>& poly) {
  Vec3 n;
  for (std::size_t k = 0; k < poly.size(); ++k) {
    const Vec3& a = poly[k];
    const Vec3& b = poly[(k + 1) % poly.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

// Triangles of a simple polygon, as corner triples: a fan for triangles and convex
// quadrilaterals, ear clipping in the polygon's own plane otherwise (plan outlines are often
// concave).
void triangulate(const std::vector<Vec3>& poly, std::vector<std::array<std::size_t, 3>>& out) {
  const std::size_t n = poly.size();
  out.clear();
  if (n < 3) return;
  if (n == 3) {
    out.push_back({0, 1, 2});
    return;
  }
  const Vec3 nrm = newell(poly);
  // Project on the plane most facing the normal.
  int ax = 0, ay = 1;
  const double ux = std::abs(nrm.x), uy = std::abs(nrm.y), uz = std::abs(nrm.z);
  double sign = nrm.z;
  if (ux >= uy && ux >= uz) ax = 1, ay = 2, sign = nrm.x;
  else if (uy >= uz) ax = 2, ay = 0, sign = nrm.y;
  if (sign == 0) {  // degenerate: a fan draws what there is
    for (std::size_t k = 1; k + 1 < n; ++k) out.push_back({0, k, k + 1});
    return;
  }
  const double orient = sign > 0 ? 1 : -1;
  auto cross2 = [&](std::size_t a, std::size_t b, std::size_t c) {
    const double x1 = poly[b][ax] - poly[a][ax], y1 = poly[b][ay] - poly[a][ay];
    const double x2 = poly[c][ax] - poly[a][ax], y2 = poly[c][ay] - poly[a][ay];
    return orient * (x1 * y2 - y1 * x2);
  };
  std::vector<std::size_t> idx(n);
  for (std::size_t k = 0; k < n; ++k) idx[k] = k;
  std::size_t guard = 0;
  while (idx.size() > 3 && guard < 2 * n * n) {
    bool clipped = false;
    for (std::size_t k = 0; k < idx.size(); ++k, ++guard) {
      const std::size_t a = idx[(k + idx.size() - 1) % idx.size()], b = idx[k],
                        c = idx[(k + 1) % idx.size()];
      if (cross2(a, b, c) <= 0) continue;  // reflex corner
      bool inside = false;
      for (std::size_t q : idx) {
        if (q == a || q == b || q == c) continue;
        if (cross2(a, b, q) >= 0 && cross2(b, c, q) >= 0 && cross2(c, a, q) >= 0) {
          inside = true;
          break;
        }
      }
      if (inside) continue;
      out.push_back({a, b, c});
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(k));
      clipped = true;
      break;
    }
    if (!clipped) break;  // self-intersecting: finish with a fan
  }
  for (std::size_t k = 1; k + 1 < idx.size(); ++k) out.push_back({idx[0], idx[k], idx[k + 1]});
}

}  // namespace hg

namespace hg {

std::size_t outline_edges(std::size_t n, bool has_nan) {
  if (n < 2) return 0;
  return has_nan ? n - 1 : n;
}

}  // namespace hg
