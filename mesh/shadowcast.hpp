// Shadows cast by parallel sun rays: vertices carried along the sun direction onto a
// horizontal plane, and the surfaces the free edges of a mesh sweep down to the ground.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "platform/runtime/value.hpp"

namespace gn {

// Vertex coordinates read in place: three columns of n values each.
struct Points {
  const double *x = nullptr, *y = nullptr, *z = nullptr;
  std::size_t n = 0;
};
Points points(const std::vector<double>& X, const std::vector<double>& Y,
              const std::vector<double>& Z);

// The points where the rays along the sun direction d (d[2] > 0) through the vertices meet
// the plane z = h, one row [x y level] per vertex.
rt::Value castshadow(const Points& p, const std::array<double, 3>& d, double h, double level);

// The surfaces swept by the edges (rows of two 1-based vertex numbers) down to their shadow
// on the ground z = 0: the vertices followed by their shadows, and per edge (a, b) the
// triangles (a, N+a, N+b), all of them first, then (a, N+b, b). No edges give no faces.
struct SolidShadow {
  rt::Value vertices, faces;
};
SolidShadow solidshadow(const Points& p, const std::array<double, 3>& d, const rt::Value& edges);


// Writes the n rows [x y level] (column after column) where the rays through the points meet
// z = h.
void castinto(const Points& p, const std::array<double, 3>& d, double h, double level,
              double* out);
// The rows of the edges, 0 unless they have two columns.
std::size_t edgecount(const rt::Value& edges);
// Writes the 2N x 3 vertices of solidshadow (column after column).
void solidvertices(const Points& p, const std::array<double, 3>& d, double* v);
// Writes the 2 ne x 3 faces of solidshadow for n vertices; edges must hold doubles.
void solidfaces(std::size_t n, const rt::Value& edges, double* f);

}  // namespace gn
