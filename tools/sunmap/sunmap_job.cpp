/*
 * Carries a sunmap job from its file to its result: decodes and checks the body, turns the sky
 * grid's cells into directions, and runs the frame of the program around a computation passed in
 * by the caller. sunmap_program_main opens the job, reads its body, calls program.compute and
 * writes the result, in that order, and a failed step ends the run with its status. The cell
 * centres and directions are not used here but by the computation, which must skip chart points
 * outside the unit circle.
 */
#include "tools/sunmap/sunmap_job.hpp"

#include <cmath>
#include <numbers>

#include "platform/runtime/sys.hpp"
#include "tools/common/tool_frame.hpp"

namespace gn::tools {

// header must hold at least four numbers. On false the job may be partly filled, so the caller
// must drop it.
bool read_sunmap_body(JobReader& reader, std::span<const std::int32_t> header, SunmapJob& job) {
  const std::int32_t nv = header[0], nf = header[1], np = header[2];
  job.grid = header[3];
  if (job.grid < 1 || job.grid > kMaxSkyGrid) return false;
  constexpr std::size_t kTrailing = 4 + 9 * 8;  // isobj and the three frame axes
  if (!read_scene(reader, nv, nf, np, kTrailing, job.scene)) return false;
  std::int32_t isobj = 0;
  std::vector<double> axes;
  if (!reader.read_int32(isobj) || !reader.read_real8s(9, axes) || !all_finite(axes)) return false;
  job.object_map = isobj != 0;
  // Takes elements 2, 5 and 8 of the nine numbers, the third of each axis.
  for (int a = 0; a < 3; ++a) job.frame_z[a] = axes[3 * a + 2];
  return true;
}

// Must keep the field order of read_sunmap_body.
std::vector<std::byte> encode_sunmap_job(const SunmapJob& job) {
  std::vector<std::byte> out;
  const SceneInput& s = job.scene;
  for (std::size_t n : {s.X.size(), s.faces.size() / 3, s.PX.size()})
    append_int32(out, static_cast<std::int32_t>(n));
  append_int32(out, job.grid);
  append_scene(out, s);
  append_int32(out, job.object_map ? 1 : 0);
  // The tools read only the third component of each frame axis.
  for (int a = 0; a < 3; ++a)
    for (double v : {0.0, 0.0, job.frame_z[a]}) append_real8(out, v);
  return out;
}

void write_sunmap_result(LeWriter& out, const SunmapResult& result) {
  out.write_real8s(result.factors);
  out.write_int32s(result.grid);
}

// The centres come from a running sum: for grid 4, w is 0.5 and v starts at -1.25, giving -0.75,
// -0.25, 0.25, 0.75. A grid of 0 or less gives an empty vector.
std::vector<double> sky_cell_centres(std::int32_t grid) {
  const double w = 2.0 / grid;
  std::vector<double> c(static_cast<std::size_t>(std::max(grid, 0)));
  double v = -1 - w / 2;
  for (double& ci : c) ci = (v += w);
  return c;
}

Vec3 sky_direction(double x, double y, SkyProjection projection) {
  const double r2 = x * x + y * y;
  const double r = std::sqrt(r2);
  switch (projection) {
    case SkyProjection::Stereographic: {
      // Near the centre the divisions by r below would fail at r = 0, so the zenith is returned
      // directly.
      if (r <= 1e-6) return {0, 0, 1};
      // q is the height and s the horizontal length: (0.5, 0) gives q = 0.75 / 1.25 = 0.6 and s =
      // 0.8, so (0.8, 0, 0.6).
      const double q = (1 - r2) / (1 + r2), s = std::sqrt(1 - q * q);
      return {x * s / r, y * s / r, q};
    }
    case SkyProjection::Equivalent: {
      if (r <= 1e-6) return {0, 0, 1};
      // e is the elevation angle: r = 1 gives 0, the horizon, and r = 0.5 gives sin(e) = 0.75.
      const double e = std::numbers::pi / 2 - 2 * std::asin(r / std::numbers::sqrt2);
      return {x * std::cos(e) / r, y * std::cos(e) / r, std::sin(e)};
    }
    case SkyProjection::Orthographic:
      break;
  }
  // Beyond the unit circle the root is of a negative number and gives NaN.
  return {x, y, std::sqrt(1 - r2)};
}

int sunmap_program_main(int argc, char** argv, const SunmapProgram& program) {
  rt::sys::open_standard_descriptors();
  Stopwatch clock;
  const auto args = arguments(argc, argv);
  if (!argument_count_ok(args)) return usage(program.usage);
  static constexpr std::string_view kOptions[] = {"-ste", "-equ", "-ort", "-d", "-print"};
  SunmapOptions options;
  bool print = false;
  match_options(args, kOptions, [&](std::size_t i) {
    // Relies on the first three of kOptions standing in the order of the enum values 1 to 3.
    if (i < 3) options.projection = static_cast<SkyProjection>(i + 1);
    if (i == 3) options.shift = false;
    if (i == 4) print = true;
  });
  auto opened =
      open_job(args[0], {program.start_line, 4, ".maps"}, [&](std::span<const std::int32_t> h) {
        if (!print) return;
        say("vertices: ", {double(h[0])});
        say("faces:    ", {double(h[1])});
        say("points:   ", {double(h[2])});
        say("grid:     ", {double(h[3])});
        say(options.projection == SkyProjection::Stereographic ? "projection: stereographic"
            : options.projection == SkyProjection::Equivalent  ? "projection: equivalent"
                                                               : "projection: orthographic");
      });
  if (const int* status = std::get_if<int>(&opened)) return finish(*status);
  OpenJob& open = std::get<OpenJob>(opened);
  if (print) say("Reading data ...");
  SunmapJob job;
  if (!read_sunmap_body(open.reader, open.header, job)) return finish(read_errors());
  const SunmapResult result = program.compute(job, options, [&](std::string_view stage) {
    if (print) say(stage);
  });
  write_sunmap_result(open.result, result);
  if (const int status = close_result(open.result)) return finish(status);
  if (print) say(timing_line("Time: ", clock.seconds(), " sec"));
  return finish(kExitOk);
}

}  // namespace gn::tools
