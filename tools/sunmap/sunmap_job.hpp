// The sunmap job and result files, the sky grid they describe, and the program frame that
// `sunmap` and `sunmap_proj` share (they read the same job and write the same result).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "tools/common/geometry.hpp"
#include "tools/common/le_file.hpp"
#include "tools/common/scene_job.hpp"

namespace gn::tools {

enum class SkyProjection { Stereographic = 1, Equivalent = 2, Orthographic = 3 };

// Largest sky grid a job may ask for (the window program sends 20 to 500); a larger one
// is refused as a bad job rather than allocated.
inline constexpr std::int32_t kMaxSkyGrid = 4096;

struct SunmapJob {
  SceneInput scene;
  std::int32_t grid = 0;          // G: the sky grid has G x G cells
  bool object_map = false;        // isobj: points on an object's plane, in its frame
  double frame_z[3] = {0, 0, 1};  // third components of the frame axes A, B, C
};

struct SunmapOptions {
  SkyProjection projection = SkyProjection::Orthographic;
  bool shift = true;  // move points lying on projected edges (off with -d)
};

struct SunmapResult {
  std::vector<double> factors;     // per point, percent of the sky grid seen
  std::vector<std::int32_t> grid;  // G x G, column order (row index j fastest)
};

// Reports a stage of the computation ("Shifting ..."); the tool prints it with -print.
using StageReport = std::function<void(std::string_view)>;

// Reads the body after the header (nv, nf, np, G). False for a short or inconsistent job:
// counts that the file cannot hold, vertex numbers outside 1..nv, G outside 1..kMaxSkyGrid,
// a coordinate or frame axis that is not finite.
bool read_sunmap_body(JobReader& reader, std::span<const std::int32_t> header, SunmapJob& job);
// The job file of `job` with header (nv, nf, np, G), for tests and benchmarks.
std::vector<std::byte> encode_sunmap_job(const SunmapJob& job);
// Writes the factors, then the grid.
void write_sunmap_result(LeWriter& out, const SunmapResult& result);

// Cell centres of a G-cell axis over [-1, 1]: -1 - w/2 plus w, i times (w = 2/G).
std::vector<double> sky_cell_centres(std::int32_t grid);
// The unit direction of the sky-chart point (x, y), x^2 + y^2 <= 1, in a projection.
Vec3 sky_direction(double x, double y, SkyProjection projection);
// For an object map: the direction lies below the true horizon (world z <= 0).
inline bool below_true_horizon(const Vec3& u, const double frame_z[3]) {
  return frame_z[0] * u.x + frame_z[1] * u.y + frame_z[2] * u.z <= 0;
}

// The whole program of `sunmap` or `sunmap_proj`: frame, options, job, computation, result.
struct SunmapProgram {
  std::string_view usage;       // usage line
  std::string_view start_line;  // "Running sunmap.exe"
  std::function<SunmapResult(SunmapJob&, const SunmapOptions&, const StageReport&)> compute;
};
int sunmap_program_main(int argc, char** argv, const SunmapProgram& program);

}  // namespace gn::tools
