// Small helpers shared by the mesh computations: reading 1-based vertex numbers out of face
// tables, compressed lists, the faces at each vertex, and the distinct-normal mean of vertex
// normals.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/runtime/matrix.hpp"

namespace gn {

// The largest valid vertex number in the first ncols columns of faces (NaN and entries below
// 1 ignored).
std::size_t valid_vertex_count(double nbn, const rt::Matrix& faces, std::size_t ncols);

// Entry x of a face table as a vertex number 1..nv, or nothing for NaN, 0 or out of range.
inline std::optional<std::uint32_t> vertex_number(double x, std::size_t nv) {
  if (!(x >= 1 && x <= static_cast<double>(nv))) return std::nullopt;
  return static_cast<std::uint32_t>(x);
}

// Lists in compressed form: list i (0-based) holds item[start[i] .. start[i+1]).
struct CompressedLists {
  std::vector<std::uint32_t> start, item;
};
// Lists 0..n-1 filled by two passes of forEach, which calls its argument as fn(i, x) for
// each entry x of list i, in the same order both times.
template <class ForEach>
CompressedLists compressed_lists(std::size_t n, ForEach&& forEach) {
  CompressedLists l;
  l.start.assign(n + 1, 0);
  forEach([&](std::size_t i, std::uint32_t) { ++l.start[i + 1]; });
  for (std::size_t i = 1; i <= n; ++i) l.start[i] += l.start[i - 1];
  l.item.resize(l.start[n]);
  std::vector<std::uint32_t> fill(l.start.begin(), l.start.end() - 1);
  forEach([&](std::size_t i, std::uint32_t x) { l.item[fill[i]++] = x; });
  return l;
}

// Faces at each vertex 1..nv, as compressed lists: vertex v (0-based) has faces
// face[start[v] .. start[v+1]) (0-based face rows). Triangles first in ascending order, then
// the quadrilaterals of a four-column list (4th entry not NaN), in ascending order.
struct FaceLists {
  std::vector<std::uint32_t> start, face;
};
FaceLists faces_at_vertices(const rt::Matrix& faces, std::size_t nv);

// A normal component rounded to the nearest multiple of 1e-6, so that nearly equal directions
// compare equal.
inline double round_micro(double v) {
  return std::round(v * 1000000.0) * 1e-6;
}

// Mean of the rows, normalised; [0 0 0] for no row or a mean shorter than 1e-6.
std::array<double, 3> mean_direction(const std::vector<std::array<double, 3>>& rows);

// Distinct-normal mean at one vertex: NaN rows and exact repeats of a kept row are dropped,
// and the kept rows are summed in list order (both vertex-normal paths use it, so they agree
// bit for bit). kept is scratch space reused from vertex to vertex.
std::array<double, 3> unique_normals(const std::vector<std::array<double, 3>>& rows,
                                     std::vector<std::array<double, 3>>& kept);

// The flood fill that defines the numbering of domains (the in-program computation).
std::vector<double> domains_by_flood_fill(const rt::Matrix& adja, double& nbdom);

}  // namespace gn
