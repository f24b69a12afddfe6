// Polygons of drawn faces: their normal and their triangles. Shared by the renderer's draw
// list and the picker, so that a face is hit exactly where its triangles are drawn.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "platform/graphics/camera.hpp"

namespace hg {

// Newell's normal of a polygon (right-hand rule, length twice its area).
Vec3 newell(const std::vector<Vec3>& poly);
// The same of the n corners at p (the same sums, so the same bits).
Vec3 newell(const Vec3* p, std::size_t n);

// A point where edges of an outline cross, made by its triangulation: where it is, and the
// corner whose colour and vertex it takes (the nearest end along the edges that cross there).
struct Crossing {
  Vec3 at;
  std::size_t corner = 0;
};

// Triangles filling an outline by the even-odd rule, as point triples: points 0..n-1 are the
// outline's corners, n + k is crossings[k]. Concave and self-crossing outlines alike (a
// bow-tie fills its two lobes only); near-linear in the corners (a sweep, not ear clipping).
void triangulate(const std::vector<Vec3>& poly, std::vector<std::array<std::size_t, 3>>& out,
                 std::vector<Crossing>& crossings);

}  // namespace hg

namespace hg {

// The 0-based vertex numbers of face j of a faces table (nf x m, column-major, 1-based
// numbers): its corners up to the first NaN. False when a corner names no vertex: such a
// face is not drawn.
inline bool face_corners(const double* faces, std::size_t nf, std::size_t m, std::size_t j,
                         std::size_t nv, std::vector<std::size_t>& ids) {
  ids.clear();
  for (std::size_t i = 0; i < m; ++i) {
    const double f = faces[j + nf * i];
    if (f != f) break;  // NaN
    if (!(f >= 1 && f <= static_cast<double>(nv))) return ids.clear(), false;
    const auto k = static_cast<std::size_t>(f);
    if (static_cast<double>(k) != f) return ids.clear(), false;
    ids.push_back(k - 1);
  }
  return true;
}

// How many outline edges a face of n corners draws (corner k to k + 1, the last one closing
// it): the closing one is left out when a NaN corner breaks the outline open.
std::size_t outline_edges(std::size_t n, bool has_nan);

}  // namespace hg
