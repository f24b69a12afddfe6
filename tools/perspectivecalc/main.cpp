// perspectivecalc: the central perspective of the scene from a view point.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/runtime/sys.hpp"
#include "tools/common/geometry.hpp"
#include "tools/common/scene_job.hpp"
#include "tools/common/tool_frame.hpp"
#include "tools/perspectivecalc/perspectivecalc.hpp"

namespace {

namespace tl = gn::tools;

constexpr std::string_view kUsage = "perspectivecalc name [-debug]";
// The callback in main tests positions in this array, 0 for -debug and 1 for -3d, so a reordering
// here must be matched there.
constexpr std::array<std::string_view, 2> kOptions = {"-debug", "-3d"};

// Label, then every value in 8 columns with 2 decimals, one blank apart.
std::string fixed_line(std::string_view label, std::initializer_list<double> values) {
  // The width of 8 is a minimum: a longer number pushes the rest of the line to the right.
  std::string line(label);
  char buf[64];
  bool first = true;
  for (double v : values) {
    std::snprintf(buf, sizeof buf, first ? "%8.2f" : " %8.2f", v);
    line += buf;
    first = false;
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before any file is opened, because on POSIX a new file takes the lowest free descriptor
  // and could land on a closed standard one.
  rt::sys::open_standard_descriptors();
  tl::Stopwatch clock;
  const auto args = tl::arguments(argc, argv);
  if (!tl::argument_count_ok(args)) return tl::usage(kUsage);
  bool debug = false, camera3d = false;
  tl::match_options(args, kOptions, [&](std::size_t o) {
    if (o == 0) debug = true;
    if (o == 1) camera3d = true;
  });

  auto opened = tl::open_job(args[0], {"", 2, ".pcent"}, [](std::span<const std::int32_t> h) {
    tl::say("vertices: ", {double(h[0])});
    tl::say("faces:    ", {double(h[1])});
  });
  // The variant holds either an exit status, which ends the run here, or the opened job with its
  // header, reader and result writer.
  if (const int* status = std::get_if<int>(&opened)) return tl::finish(*status);
  tl::OpenJob& run = std::get<tl::OpenJob>(opened);
  // Nothing is ever written to the cut file; it exists for the caller's debugging habits.
  if (debug) {
    const std::filesystem::path cutpath = tl::result_path(args[0], ".cutmodel");
    std::optional<tl::LeWriter> cutfile = tl::LeWriter::create(cutpath);
    if (!cutfile) return tl::finish(tl::write_errors(cutpath, errno));
    if (const int status = tl::close_result(*cutfile)) return tl::finish(status);
  }

  tl::say("reading data ...");
  // Negative counts read as empty tables, as in the other tools.
  const std::int64_t nv = std::max(run.header[0], 0), nf = std::max(run.header[1], 0);
  std::vector<double> pd, vertices;
  std::vector<std::int32_t> faces;
  double angle = 0;
  // Clipping adds at most 30 vertices per face; their numbers must fit the int32 fields.
  const bool fits = nv + 30 * nf <= std::numeric_limits<std::int32_t>::max();
  // The 30 comes from four passes that can each double a face and add two vertices per split: 2 +
  // 4 + 8 + 16. The tests run left to right: the size check precedes the reads that fill the
  // tables, and the reads follow the file's order. Face numbers must be in range because the
  // clipper indexes the vertices with them unchecked. A zero direction fails the last test, since
  // its up vector becomes NaN.
  if (!fits ||
      !run.reader.holds({{7, 8}, {3 * std::uint64_t(nf), 4}, {3 * std::uint64_t(nv), 8}}) ||
      !run.reader.read_real8s(6, pd) || !run.reader.read_real8(angle) ||
      !run.reader.read_int32s(3 * static_cast<std::uint64_t>(nf), faces) ||
      !run.reader.read_real8s(3 * static_cast<std::uint64_t>(nv), vertices) ||
      !tl::faces_in_range(faces, nv) || !tl::all_coordinates(pd) || !std::isfinite(angle) ||
      !tl::all_coordinates(vertices) ||
      !gn::perspectivecalc::has_camera_frame({pd[3], pd[4], pd[5]}))
    return tl::finish(tl::read_errors());

  const gn::perspectivecalc::View view{{pd[0], pd[1], pd[2]}, {pd[3], pd[4], pd[5]}, angle};
  tl::say(fixed_line("View point located at : ", {pd[0], pd[1], pd[2]}));
  // The angle is in radians in the job and in the view; only this line shows degrees.
  tl::say(fixed_line("View angle : ", {angle * 180 / std::numbers::pi}));
  tl::say(fixed_line("View direction : ", {pd[3], pd[4], pd[5]}));

  // With camera3d the vertices stay in camera coordinates (right, forward, up) instead of picture
  // positions.
  const auto out = gn::perspectivecalc::compute(faces, vertices, view, camera3d);
  tl::LeWriter& w = run.result;
  // Vertices that no remaining face uses are counted and written too, because the face rows refer
  // to vertices by position.
  w.write_int32(static_cast<std::int32_t>(out.vertices.size() / 3));
  w.write_int32(static_cast<std::int32_t>(out.faces.size() / 4));
  w.write_real8(out.horizon);
  w.write_real8s(out.vertices);
  w.write_int32s(out.faces);
  if (const int status = tl::close_result(w)) return tl::finish(status);
  tl::say(tl::timing_line("time for central projection:", clock.seconds(), " s"));
  return tl::finish(tl::kExitOk);
}
