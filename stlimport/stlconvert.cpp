#include "stlimport/stlconvert.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <vector>

#include "config/paths.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/toolrun.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/sys.hpp"
#include "tools/common/le_file.hpp"
#include "tools/common/tool_failure.hpp"
#include "ui/colours.hpp"
#include "ui/filechoosers.hpp"
#include "ui/messageboxes.hpp"

namespace gn {

namespace {

namespace fs = std::filesystem;

// The triangle file: counts, vertex columns, face columns, normal columns, elapsed time.
bool read_triangles(const fs::path& tri, StlModel& m) {
  std::optional<tools::JobReader> in = tools::JobReader::load(tri);
  if (!in) return false;
  std::int32_t nv = 0, nf = 0;
  if (!in->read_int32(nv) || !in->read_int32(nf) || nv <= 0 || nf <= 0) return false;
  const auto unv = static_cast<std::size_t>(nv), unf = static_cast<std::size_t>(nf);
  // Counts, 3 coordinate columns, 3 corner columns, 3 normal columns and the time: nothing
  // is allocated for counts the file cannot hold.
  if (in->size() != 8 + 24 * std::uint64_t{unv} + 36 * std::uint64_t{unf} + 8) return false;
  std::vector<double> col;
  std::vector<std::int32_t> icol;
  m.vertices = rt::Matrix(unv, 3);
  m.faces = rt::Matrix(unf, 3);
  m.normals = rt::Matrix(unf, 3);
  for (std::size_t k = 0; k < 3; ++k) {
    if (!in->read_real8s(unv, col)) return false;
    for (std::size_t i = 0; i < unv; ++i) m.vertices(i, k) = col[i];
  }
  for (std::size_t k = 0; k < 3; ++k) {
    if (!in->read_int32s(unf, icol)) return false;
    for (std::size_t i = 0; i < unf; ++i) {
      if (icol[i] < 1 || icol[i] > nv) return false;
      m.faces(i, k) = icol[i];
    }
  }
  for (std::size_t k = 0; k < 3; ++k) {
    if (!in->read_real8s(unf, col)) return false;
    for (std::size_t i = 0; i < unf; ++i) m.normals(i, k) = col[i];
  }
  return in->read_real8(m.elapsed);
}

void add_tolerance(std::string& text, std::string& arg, std::string_view tag, const char* piece) {
  if (arg.find(tag) == std::string::npos) return;
  for (std::size_t at; (at = arg.find(tag)) != std::string::npos;) arg.erase(at, tag.size());
  const std::vector<double> v = rt::str2num1(
      std::string_view(arg).substr(std::min(arg.size(), arg.find_first_not_of(" \t"))));
  if (!v.empty() && std::isfinite(v.front())) text += rt::sprintf(piece, {rt::Value(v.front())});
}

// The option text split into the tool's arguments.
std::vector<std::string> option_arguments(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream words(text);
  for (std::string w; words >> w;) out.push_back(w);
  return out;
}

// Why a model is missing. With `why` empty, the user's file could not be read. Otherwise
// `why` says what failed instead: before the tool ran (the run's temporary folder, the copy of
// the file), or, with `tool` set, the tool itself for a reason that is not the file's.
struct Missing {
  std::string why;
  bool tool = false;
};

// The model the tool made of `file`; no faces when it failed, and `missing` then says why.
StlModel converted(const std::string& file, const std::string& options, Missing& missing) {
  StlModel m;
  const std::string exec = getpathtext("ExecDir");
  if (exec.empty()) {
    missing = {"the tools folder is unknown (GNOMARA is not set).", true};
    return m;
  }
  std::string& why = missing.why;
  fs::path copy;
  try {
    // The run's temporary folder is made by the first name asked of it.
    copy = rt::sys::temp_name("stl", ".stl");
  } catch (const rt::RuntimeError& e) {
    why = std::string("the tool stlconvert cannot run (") + e.what() + ").";
    return m;
  }
  const fs::path tri = fs::path(copy).replace_extension(".tri");
  try {
    rt::sys::copy_file(file, copy);
  } catch (const rt::sys::CopyError& e) {
    rt::sys::delete_file(copy);  // what the folder took of it
    // A file that cannot be read (a folder, a pipe, a device) is the user's file's failure; a
    // copy that cannot be written (a full temporary folder) is not, and the box says so.
    if (!e.source_refused())
      why = std::string("its copy into the temporary folder failed (") + e.what() + ").";
    return m;
  }
  try {
    std::vector<std::string> args{copy.string()};
    for (std::string& a : option_arguments(options)) args.push_back(std::move(a));
    const hg::ToolRun run =
        hg::run_tool(fs::path(exec) / "stlconvert", args, {}, [] { return true; });
    std::fwrite(run.output.data(), 1, run.output.size(), stdout);
    std::fflush(stdout);
    // Only a tool that says it could not read the file blames it; a model without triangles
    // (a triangle file that holds none) is the file's too.
    if (run.status != 0 && !tools::input_unreadable(run.status))
      missing = {tools::failure_text("stlconvert", run.status, run.output), true};
    if (run.status != 0 || !read_triangles(tri, m)) m = StlModel{};
  } catch (const rt::RuntimeError& e) {
    m = StlModel{};
    missing = {std::string("the tool stlconvert cannot be started (") + e.what() + ").", true};
  }
  rt::sys::delete_file(copy);
  rt::sys::delete_file(tri);
  return m;
}

// A failed read told to the user with the caller's path.
StlModel reported(const std::string& file, const std::string& options) {
  Missing missing;
  StlModel m = converted(file, options, missing);
  if (!m.faces.empty()) return m;
  if (missing.why.empty())
    errordialog(rt::Value(rt::sprintf("Unable to read STL model %s.", {rt::Value(file)})));
  else
    errordialog(rt::Value(rt::sprintf(
        missing.tool ? "Unable to convert STL model %s: %s" : "Unable to read STL model %s: %s",
        {rt::Value(file), rt::Value(missing.why)})));
  return m;
}

}  // namespace

StlConvertDefaults param_stlconvertdefaultparameters() {
  return {};
}

std::string stlconvertoptions(const std::vector<std::string>& args) {
  std::string text;
  for (std::string arg : args) {
    if (arg.find("/n") != std::string::npos) text += " -n";
    if (arg.find("/c") != std::string::npos) text += " -c";
    add_tolerance(text, arg, "/t", " -t%f");
    add_tolerance(text, arg, "/T", " -T%f");
    add_tolerance(text, arg, "/a", " -a%f");
    add_tolerance(text, arg, "/A", " -A%f");
  }
  return text;
}

std::string stlconvertoptions() {
  const StlConvertDefaults d = param_stlconvertdefaultparameters();
  std::string text;
  if (d.itoln > 0)
    text += rt::sprintf(" -t%f", {rt::Value(d.toln)});
  else if (d.itoln < 0)
    text += rt::sprintf(" -T%f", {rt::Value(d.toln)});
  else
    text += " -n";
  if (d.itola > 0) text += rt::sprintf(" -a%f", {rt::Value(d.tola)});
  if (d.itola < 0) text += rt::sprintf(" -A%f", {rt::Value(d.tola)});
  if (d.icn == 0) text += " -c";
  return text;
}

StlModel stlconvert(const std::string& file, const std::vector<std::string>& options) {
  return reported(file, stlconvertoptions(options));
}

StlModel stlconvert() {
  const FileChoice c = uigetfile(rt::Value("*.stl"), "Select STL file");
  if (c.cancelled() || !c.name.is_char() || !c.folder.is_char()) return {};
  const std::string file = rt::fullfile(c.folder.str(), c.name.str());
  if (rt::lower(fs::path(file).extension().string()) != ".stl") return {};
  StlModel m = reported(file, stlconvertoptions());
  if (m.faces.empty()) return m;
  const hg::Handle fig = hg::figure({{"Renderer", "opengl"}});
  const hg::Handle ax = hg::axes(fig);
  const hg::Handle p = patchopengl(m.faces.to_value(), m.vertices.to_value(), ax);
  hg::set(p, {{"FaceColor", "b"}, {"FaceLighting", "flat"}});
  hg::view(ax, 3);
  hg::camlight(ax, "left");
  hg::axis_equal(ax);
  return m;
}

}  // namespace gn
