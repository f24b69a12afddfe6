// maskcalc: the sky mask of a scene seen from a view point.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/runtime/sys.hpp"
#include "tools/common/geometry.hpp"
#include "tools/common/scene_job.hpp"
#include "tools/common/tool_frame.hpp"
#include "tools/maskcalc/maskcalc.hpp"

namespace {

namespace tl = gn::tools;
using gn::maskcalc::Projection;

constexpr std::string_view kUsage = "maskcalc name [-ste|-equ|-ortho][-debug][-print]";
// "-straight" (the window program's): every subdivided triangle that shows straight on the
// chart is written as one triangle (write_shown_mask).
constexpr std::array<std::string_view, 6> kOptions = {"-ste",   "-equ",   "-ortho",
                                                      "-debug", "-print", "-straight"};

class FileSink final : public gn::maskcalc::MaskSink {
 public:
  explicit FileSink(tl::LeWriter& out) : out_(out) {}
  // The first counts open the file; later ones go in their place.
  void counts(std::int32_t nvo, std::int32_t nfo) override {
    if (counted_) out_.overwrite_int32s(0, std::array{nvo, nfo});
    else out_.write_int32s(std::array{nvo, nfo});
    counted_ = true;
  }
  void vertices(std::span<const double> xyr) override {
    finite_ = finite_ && tl::all_finite(xyr);
    out_.write_real8s(xyr);
  }
  void triangles(std::span<const std::int32_t> t) override { out_.write_int32s(t); }
  // False once a vertex had no chart position (a point straight below the view point in the
  // stereographic chart of a view point at height 0).
  bool finite() const { return finite_; }

 private:
  tl::LeWriter& out_;
  bool counted_ = false;
  bool finite_ = true;
};

std::string_view projection_line(Projection p) {
  switch (p) {
    case Projection::equivalent:
      return "projection: equivalent";
    case Projection::orthographic:
      return "projection: orthographic";
    case Projection::stereographic:
      break;
  }
  return "projection: stereographic";
}

}  // namespace

int main(int argc, char** argv) {
  rt::sys::open_standard_descriptors();
  tl::Stopwatch clock;
  // The subdivision's threads: as many as the machine has processors not already busy. On a
  // shared machine more threads than free processors spin at each batch's end for the ones
  // that lost their processor (twice the time of four threads at a load of five).
  omp_set_dynamic(1);
  const auto args = tl::arguments(argc, argv);
  if (!tl::argument_count_ok(args)) return tl::usage(kUsage);
  Projection projection = Projection::stereographic;
  bool debug = false, print = false, straight = false;
  tl::match_options(args, kOptions, [&](std::size_t o) {
    if (o == 0) projection = Projection::stereographic;
    if (o == 1) projection = Projection::equivalent;
    if (o == 2) projection = Projection::orthographic;
    if (o == 3) debug = true;
    if (o == 4) print = true;
    if (o == 5) straight = true;
  });

  auto opened = tl::open_job(args[0], {"Running maskcalc.exe", 3, ".masks"},
                             [&](std::span<const std::int32_t> h) {
                               if (!print) return;
                               tl::say("vertices: ", {double(h[0])});
                               tl::say("faces:    ", {double(h[1])});
                               tl::say("precision:", {double(h[2])});
                               tl::say(projection_line(projection));
                             });
  if (const int* status = std::get_if<int>(&opened)) return tl::finish(*status);
  tl::OpenJob& run = std::get<tl::OpenJob>(opened);
  const std::filesystem::path cutpath = tl::result_path(args[0], ".cutmodel");
  std::optional<tl::LeWriter> cutfile = debug ? tl::LeWriter::create(cutpath) : std::nullopt;
  if (debug && !cutfile) return tl::finish(tl::write_errors(cutpath, errno));

  if (print) tl::say("reading data ...");
  // Negative counts read as empty tables, as in the other tools.
  const std::uint64_t nv = std::max(run.header[0], 0), nf = std::max(run.header[1], 0);
  const std::int32_t p = run.header[2];
  std::vector<double> view, vertices;
  std::vector<std::int32_t> faces;
  if (!run.reader.holds({{3, 8}, {3 * nf, 4}, {3 * nv, 8}}) || !run.reader.read_real8s(3, view) ||
      !run.reader.read_int32s(3 * nf, faces) || !run.reader.read_real8s(3 * nv, vertices) ||
      !tl::faces_in_range(faces, static_cast<std::int64_t>(nv)) || !tl::all_coordinates(view) ||
      !tl::all_coordinates(vertices))
    return tl::finish(tl::read_errors());
  for (std::size_t i = 0; i < vertices.size(); ++i) vertices[i] -= view[i % 3];

  const gn::maskcalc::Cut cut = gn::maskcalc::cut_at_view_point(faces, vertices, view[2] == 0);
  if (cutfile) cutfile->write_real8s(cut.cut_record);
  FileSink sink(run.result);
  // Counts that do not fit the file's int32 fields (or a precision outside its bounds) are
  // refused, and so is a result the folder has no room for, before anything is written (a
  // result of joined triangles has its size once written: the room for its least).
  std::int32_t nvo = 0, nfo = 0;
  if (!gn::maskcalc::mask_counts(cut.kept.size(), p, nvo, nfo))
    return tl::finish(tl::read_errors());
  const std::uint64_t bytes = straight ? gn::maskcalc::shown_mask_least_bytes(cut.kept.size())
                                       : gn::maskcalc::mask_file_bytes(nvo, nfo);
  if (!tl::fits_beside(run.result_path, bytes))
    return tl::finish(tl::write_errors(run.result_path, ENOSPC));
  if (straight) (void)gn::maskcalc::write_shown_mask(cut.kept, p, projection, sink);
  else (void)gn::maskcalc::write_mask(cut.kept, p, projection, sink);
  // A result is never handed over with a number that is not one.
  if (!sink.finite()) return tl::finish(tl::read_errors());
  // The cut file first: a result is put in place only when the whole run went well.
  if (cutfile) {
    if (const int status = tl::close_result(*cutfile)) return tl::finish(status);
  }
  if (const int status = tl::close_result(run.result)) return tl::finish(status);
  tl::say(tl::timing_line("Time: ", clock.seconds(), " s"));
  return tl::finish(tl::kExitOk);
}
