#include "stlimport/stlconvert.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "config/paths.hpp"
#include "platform/graphics/toolrun.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/sys.hpp"
#include "tools/common/le_file.hpp"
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

StlModel converted(const std::string& file) {
  StlModel m;
  const std::string exec = getpathtext("ExecDir");
  if (exec.empty()) return m;
  const fs::path copy = rt::sys::temp_name("stl", ".stl");
  const fs::path tri = fs::path(copy).replace_extension(".tri");
  try {
    rt::sys::copy_file(file, copy);
    const hg::ToolRun run =
        hg::run_tool(fs::path(exec) / "stlconvert", {copy.string()}, {}, [] { return true; });
    std::fwrite(run.output.data(), 1, run.output.size(), stdout);
    std::fflush(stdout);
    if (run.status != 0 || !read_triangles(tri, m)) m = StlModel{};
  } catch (const rt::RuntimeError&) {
    m = StlModel{};
  }
  rt::sys::delete_file(copy);
  rt::sys::delete_file(tri);
  return m;
}

}  // namespace

StlModel stlconvert(const std::string& file) {
  StlModel m = converted(file);
  if (m.faces.empty())
    errordialog(rt::Value(rt::sprintf("Unable to read STL model %s.", {rt::Value(file)})));
  return m;
}

}  // namespace gn
