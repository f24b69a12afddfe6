/*
 * Reads face tables to find the largest vertex number and the faces around each vertex, and
 * averages normals. The face lists are built by counting, summing and filling, which needs both
 * passes to visit the corners in the same order. Normals are reduced to distinct rows before their
 * mean is taken.
 */
#include "mesh/meshindex.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace gn {

std::size_t valid_vertex_count(double nbn, const rt::Matrix& faces, std::size_t ncols) {
  double mx = 0;
  // The table is stored column by column, so its first n entries are exactly the wanted columns.
  const std::size_t n = faces.rows * std::min(ncols, faces.cols);
  constexpr double limit = static_cast<double>(std::numeric_limits<std::uint32_t>::max() - 2);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = faces.data[i];
    if (x >= 1 && x <= limit && x > mx) mx = x;
  }
  (void)nbn;  // the tables themselves are the reference; a stale count must not cut them
  return static_cast<std::size_t>(mx);
}

FaceLists faces_at_vertices(const rt::Matrix& faces, std::size_t nv) {
  FaceLists l;
  const std::size_t nf = faces.rows;
  const std::size_t nc = std::min<std::size_t>(faces.cols, 4);
  // A four-column row with NaN in the last column is a triangle.
  auto isQuad = [&](std::size_t f) { return nc == 4 && !std::isnan(faces(f, 3)); };
  l.start.assign(nv + 2, 0);
  auto pass = [&](auto&& fn) {
    for (int quads = 0; quads < 2; ++quads)
      for (std::size_t f = 0; f < nf; ++f) {
        if (isQuad(f) != (quads == 1)) continue;
        const std::size_t corners = quads ? 4 : std::min<std::size_t>(nc, 3);
        for (std::size_t c = 0; c < corners; ++c)
          if (const auto v = vertex_number(faces(f, c), nv)) fn(*v - 1, f);
      }
  };
  pass([&](std::size_t v, std::size_t) { ++l.start[v + 1]; });
  // Counts become offsets. Faces (1, 2, 3) and (1, 3, 4) count 2, 1, 2, 1, which gives starts 0,
  // 2, 3, 5, 6.
  for (std::size_t v = 1; v < l.start.size(); ++v) l.start[v] += l.start[v - 1];
  l.face.resize(l.start[nv]);
  // A separate copy moves forward while filling, so start keeps the list beginnings.
  std::vector<std::uint32_t> fill(l.start.begin(), l.start.begin() + nv);
  pass([&](std::size_t v, std::size_t f) { l.face[fill[v]++] = static_cast<std::uint32_t>(f); });
  l.start.resize(nv + 1);
  return l;
}

std::array<double, 3> mean_direction(const std::vector<std::array<double, 3>>& rows) {
  if (rows.empty()) return {0, 0, 0};
  std::array<double, 3> m{0, 0, 0};
  for (const auto& r : rows)
    for (int c = 0; c < 3; ++c) m[c] += r[c];
  for (double& x : m) x /= static_cast<double>(rows.size());
  const double len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  // Opposite normals cancel, as (0, 0, 1) and (0, 0, -1) do, and leave no direction to scale up.
  if (len <= 1e-6) return {0, 0, 0};
  return {m[0] / len, m[1] / len, m[2] / len};
}

// Distinct-normal mean at one vertex: NaN rows and exact repeats of a kept row are dropped.
// kept is scratch space reused from vertex to vertex.
std::array<double, 3> unique_normals(const std::vector<std::array<double, 3>>& rows,
                                     std::vector<std::array<double, 3>>& kept) {
  struct Hash {
    std::size_t operator()(const std::array<double, 3>& r) const {
      std::size_t h = 0;
      for (double x : r) h = h * 1000003u ^ std::hash<double>{}(x);
      return h;
    }
  };
  kept.clear();
  // Both branches keep the first occurrence in list order, so the sum does not depend on which one
  // ran. Rows (0, 0, 1) twice and (1, 0, 0) once give (0.707, 0, 0.707), not a mean leaning to the
  // repeated normal.
  if (rows.size() <= 64) {
    for (const auto& r : rows)
      if (!std::isnan(r[0]) && std::find(kept.begin(), kept.end(), r) == kept.end())
        kept.push_back(r);
  } else {  // a fan of many faces: avoid the quadratic scan
    std::unordered_set<std::array<double, 3>, Hash> seen;
    for (const auto& r : rows)
      if (!std::isnan(r[0]) && seen.insert(r).second) kept.push_back(r);
  }
  return mean_direction(kept);
}

}  // namespace gn
