/*
 * Turns the tables of a job into columns and writes such columns back in the same layout. Reading
 * checks the sizes first, then takes each table in file order and stops at the first failure.
 * Vertices and points pass through one shared buffer of rows, so each must be split before the
 * next read.
 */
#include "tools/common/scene_job.hpp"

#include <algorithm>
#include <cmath>

#include "tools/common/geometry.hpp"

namespace gn::tools {

bool read_scene(JobReader& job, std::int32_t nv, std::int32_t nf, std::int32_t np,
                std::size_t trailing_bytes, SceneInput& scene) {
  // Widened to 64 bits before tripling, so 3 * f cannot wrap: 2147483647 faces give 6442450941
  // numbers.
  const std::uint64_t v = static_cast<std::uint64_t>(std::max(nv, 0));
  const std::uint64_t f = static_cast<std::uint64_t>(std::max(nf, 0));
  const std::uint64_t p = static_cast<std::uint64_t>(std::max(np, 0));
  if (!job.holds({{3 * f, 4}, {3 * v, 8}, {3 * p, 8}}, trailing_bytes)) return false;
  std::vector<double> rows;
  if (!job.read_int32s(3 * f, scene.faces)) return false;
  if (!job.read_real8s(3 * v, rows) || !all_coordinates(rows)) return false;
  split_columns(rows, scene.X, scene.Y, scene.Z);
  if (!job.read_real8s(3 * p, rows) || !all_finite(rows)) return false;
  split_columns(rows, scene.PX, scene.PY, scene.PZ);
  // Checked last, so a bad vertex number returns false with the scene already filled.
  return faces_in_range(scene.faces, static_cast<std::int64_t>(v));
}

bool all_finite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool all_coordinates(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(),
                     [](double v) { return std::abs(v) <= kMaxCoordinate; });
}

void append_scene(std::vector<std::byte>& out, const SceneInput& scene) {
  for (std::int32_t v : scene.faces) append_int32(out, v);
  for (std::size_t i = 0; i < scene.X.size(); ++i)
    for (double v : {scene.X[i], scene.Y[i], scene.Z[i]}) append_real8(out, v);
  for (std::size_t i = 0; i < scene.PX.size(); ++i)
    for (double v : {scene.PX[i], scene.PY[i], scene.PZ[i]}) append_real8(out, v);
}

}  // namespace gn::tools
