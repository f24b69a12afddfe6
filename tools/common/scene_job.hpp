// The scene part that the map tools' job files share: faces, vertices and map points, read
// after every count has been checked against the bytes the file really holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/common/le_file.hpp"

namespace gn::tools {

struct SceneInput {
  std::vector<std::int32_t> faces;  // nf rows of three 1-based vertex numbers, checked
  std::vector<double> X, Y, Z;      // vertex columns
  std::vector<double> PX, PY, PZ;   // map point columns
};

// Reads nf faces (int32 x 3), nv vertices and np points (real8 x 3 each) in that order.
// Negative counts read as empty tables. Fails, reading nothing and allocating nothing,
// when the file does not hold all of them plus `trailing_bytes` more; fails after reading
// when a vertex number lies outside 1..nv, a vertex coordinate is not one of
// all_coordinates() or a point coordinate is not finite (an infinite or NaN coordinate has no
// place in a scene and would poison every extent computed from it; the triangles' squares and
// products must stay finite, while a point however far only sees less of the scene).
bool read_scene(JobReader& job, std::int32_t nv, std::int32_t nf, std::int32_t np,
                std::size_t trailing_bytes, SceneInput& scene);

// True when every value is finite.
bool all_finite(std::span<const double> values);

// The largest magnitude of a coordinate a job may hold, in metres. A double resolves no more
// than an eighth of a metre there, so no scene lies beyond; below it the squares, products and
// sums the tools form stay far from overflowing, which coordinates near 1e155 (squared) or
// 1e308 (summed) would do.
inline constexpr double kMaxCoordinate = 1e15;

// True when every value is a coordinate within +-kMaxCoordinate (NaN is not).
bool all_coordinates(std::span<const double> values);

// Appends the faces, vertices and points as a job file holds them (rows of three), for
// writing jobs in tests and benchmarks.
void append_scene(std::vector<std::byte>& out, const SceneInput& scene);

}  // namespace gn::tools
