// stlconvert: an STL model (ASCII or binary) to a shared-vertex triangle file.
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

#include "platform/runtime/sys.hpp"
#include "tools/common/scene_job.hpp"
#include "tools/common/tool_frame.hpp"
#include "tools/stlconvert/stlconvert.hpp"
#include "tools/stlconvert/stlread.hpp"

namespace {

namespace tl = gn::tools;
namespace sc = gn::stlconvert;
namespace fs = std::filesystem;

// Converts one STL model to a .tri file in a single pass through main: options, input checks,
// format detection, facet count, output creation, facet reading, conversion, writing. The stages
// share the Facets, Options and Report objects, and a failure at any stage leaves through
// tl::finish with its own status. An ASCII model is opened afresh for detecting, counting and
// reading, while a binary one keeps a single stream from the count to the facets.
constexpr std::string_view kUsage = "stlconvert name [-n][-{t/T}-][-{a/A}-]";
// parse_options works by position here: 0 and 1 take no number, 2 and 3 set merging, 4 and 5 the
// area test, and of these the even ones are relative, the odd ones absolute. Reordering the
// entries changes their meaning.
constexpr std::array<std::string_view, 6> kOptions = {"-c", "-n", "-t", "-T", "-a", "-A"};

// Applies the options; false when the number after -t, -T, -a or -A cannot be read.
bool parse_options(std::span<const std::string> args, sc::Options& o) {
  // Starts at 1 because args[0] is the model. Later options override earlier ones, so -n followed
  // by -t0.001 merges.
  for (std::size_t a = 1; a < args.size(); ++a) {
    for (std::size_t k = 0; k < kOptions.size(); ++k) {
      if (!tl::selects_option(args[a], kOptions[k])) continue;
      if (k == 0) o.keep_normals = true;
      // -n, -t and -T choose among no merging and the two merging modes.
      if (k == 1) o.merge = false;
      if (k == 2 || k == 3) o.merge = true;
      if (k < 2) continue;
      double v = 0;
      // The number is attached to the letter: -t0.001 gives 0.001, which convert multiplies by the
      // model diagonal, so 0.5 for a diagonal of 500.
      if (!sc::read_numbers(std::string_view(args[a]).substr(2), {&v, 1})) return false;
      const sc::Tolerance mode =
          (k == 2 || k == 4) ? sc::Tolerance::relative : sc::Tolerance::absolute;
      if (k < 4) {
        o.merge_mode = mode;
        o.merge_tol = v;
      } else {
        o.area_mode = mode;
        o.area_tol = v;
      }
    }
  }
  return true;
}

int read_errors_exit(int status) {
  tl::say(tl::kReadErrors);
  return tl::finish(status);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before any file is opened: with descriptors 0 to 2 closed, a newly opened file would
  // take one of those numbers and could receive console text.
  rt::sys::open_standard_descriptors();
  tl::Stopwatch clock;
  const auto args = tl::arguments(argc, argv);
  if (!tl::argument_count_ok(args)) return tl::usage(kUsage);
  sc::Options options;
  if (!parse_options(args, options)) return read_errors_exit(tl::kExitHeader);

  const fs::path model(args[0]);
  std::error_code ec;
  if (args[0].empty() || !fs::exists(model, ec) || fs::is_directory(model, ec)) {
    tl::say(tl::kInputNotFound);
    return tl::finish(tl::kExitNotFound);
  }
  const std::uint64_t file_size = fs::file_size(model, ec);
  if (ec) return read_errors_exit(tl::kExitHeader);

  sc::StlKind kind;
  {
    std::ifstream text(model);
    kind = sc::detect_stl(text);
  }
  if (kind == sc::StlKind::none) return read_errors_exit(tl::kExitHeader);
  std::size_t cap = 0;
  std::int32_t nf = 0;
  std::ifstream in;
  if (kind == sc::StlKind::ascii) {
    std::ifstream text(model);
    // An ASCII facet takes seven lines, so 12 facets with their solid and endsolid lines give 86 /
    // 7 = 12.
    cap = sc::count_lines(text) / 7;
    tl::say("Ascii STL file");
    tl::say("Number of faces (estimate)   : ", {double(cap)});
    tl::say("Number of vertices (estimate): ", {3.0 * double(cap)});
  } else {
    in.open(model, std::ios::binary);
    if (!sc::read_binary_count(in, nf)) return read_errors_exit(tl::kExitHeader);
    tl::say("Binary STL file");
    tl::say("Number of faces   : ", {double(nf)});
    tl::say("Number of vertices: ", {3.0 * double(nf)});
  }
  tl::say(options.keep_normals ? "computing normals: no" : "computing normals: yes");
  // The name is cut at its first ".stl" in any letter case: Part.STL becomes Part.tri beside the
  // model.
  const std::optional<fs::path> tri = sc::triangle_file_name(model);
  if (!tri) return tl::finish(tl::kExitNotStl);
  auto out = tl::LeWriter::create(*tri);
  // errno is read straight after the failed create, before another call can change it.
  if (!out) return tl::finish(tl::write_errors(*tri, errno));

  tl::say("Reading model ...");
  sc::Facets facets;
  // Corner and vertex numbers are int32 in the triangle file.
  constexpr std::size_t kMaxFacets = std::numeric_limits<std::int32_t>::max() / 3;
  // The limit is 715827882 facets, whose 2147483646 corners still fit int32 when convert numbers
  // them from 1 without merging.
  if (kind == sc::StlKind::ascii) {
    std::ifstream text(model);
    if (!sc::read_ascii_stl(text, cap, facets, kMaxFacets)) return read_errors_exit(tl::kExitBody);
  } else if (nf < 0 || static_cast<std::size_t>(nf) > kMaxFacets ||
             !sc::read_binary_facets(in, nf, file_size, facets)) {
    return read_errors_exit(tl::kExitBody);
  }

  // A corner that is not finite (or so far out that the model's diagonal overflows) has no
  // place in a model and no tolerance can merge it.
  if (!tl::all_coordinates(facets.corners)) return read_errors_exit(tl::kExitBody);

  sc::Report report;
  const sc::TriMesh mesh = sc::convert(facets, options, report);
  if (options.merge) {
    tl::say("tolerance on node distance:", {report.merge_tol});
    tl::say("Number of uniques vertices:", {double(report.unique)});
    tl::say("Number of degenerated triangles (nodes):", {double(report.degenerate_nodes)});
  }
  if (options.area_mode != sc::Tolerance::none)
    tl::say("tolerance on triangle area:", {report.area_tol});
  // convert drops a face only when its area is strictly below the tolerance, so with 0 there is
  // nothing to count.
  if (report.area_tol != 0)
    tl::say("Number of degenerated triangles (area):", {double(report.degenerate_area)});

  // A normal kept from the file (with -c, or for a face without area) may be none.
  if (!tl::all_finite(mesh.N1) || !tl::all_finite(mesh.N2) || !tl::all_finite(mesh.N3))
    return read_errors_exit(tl::kExitBody);
  // Whole columns follow the two counts, not records per vertex or face. A cube merged to 8
  // vertices and 12 faces takes 8 + 192 + 144 + 288 bytes, plus 8 for the time.
  out->write_int32(static_cast<std::int32_t>(mesh.X.size()));
  out->write_int32(static_cast<std::int32_t>(mesh.F1.size()));
  for (const auto* col : {&mesh.X, &mesh.Y, &mesh.Z}) out->write_real8s(*col);
  for (const auto* col : {&mesh.F1, &mesh.F2, &mesh.F3}) out->write_int32s(*col);
  for (const auto* col : {&mesh.N1, &mesh.N2, &mesh.N3}) out->write_real8s(*col);
  const double seconds = clock.seconds();
  tl::say(tl::timing_line("elapsed time: ", seconds, " s"));
  out->write_real8(seconds);
  // The writes above are not checked one by one, so the status from closing decides whether the
  // run succeeded.
  if (const int status = tl::close_result(*out)) return tl::finish(status);
  return tl::finish(tl::kExitOk);
}
