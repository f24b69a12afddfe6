#include "maps/maskjob.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <type_traits>
#include <utility>

#include "maps/tooljob.hpp"
#include "tools/common/le_file.hpp"
#include "tools/maskcalc/maskcalc.hpp"

namespace gn {

namespace {

namespace fs = std::filesystem;

// Rows of three values go to the job in pieces of this many: a large job is written without
// a copy of its tables (fresh pages, each faulted once).
constexpr std::size_t kJobRows = std::size_t{1} << 14;

// Writes the n rows row(i) (three values each) as int32 or real8.
template <class T, class Row>
void writerows(tools::LeWriter& out, std::size_t n, const Row& row) {
  std::vector<T> piece;
  piece.reserve(3 * std::min(n, kJobRows));
  for (std::size_t i = 0; i < n; ++i) {
    const std::array<T, 3> r = row(i);
    piece.insert(piece.end(), r.begin(), r.end());
    if (piece.size() < 3 * kJobRows && i + 1 < n) continue;
    if constexpr (std::is_same_v<T, double>) out.write_real8s(piece);
    else out.write_int32s(piece);
    piece.clear();
  }
}

// The job as the tool reads it: nv, nf, p; P0; the faces; the vertices, row after row.
bool writejob(const fs::path& job, const std::vector<double>& P0, int precision,
              std::span<const double> X, std::span<const double> Y, std::span<const double> Z,
              rt::MatrixView faces) {
  std::optional<tools::LeWriter> out = tools::LeWriter::create(job);
  if (!out) return false;
  const std::size_t nf = faces.empty() ? 0 : faces.rows;
  out->write_int32s(std::vector<std::int32_t>{static_cast<std::int32_t>(X.size()),
                                              static_cast<std::int32_t>(nf), precision});
  out->write_real8s(P0);
  writerows<std::int32_t>(*out, nf, [&](std::size_t i) {
    return std::array{static_cast<std::int32_t>(faces(i, 0)),
                      static_cast<std::int32_t>(faces(i, 1)),
                      static_cast<std::int32_t>(faces(i, 2))};
  });
  writerows<double>(*out, X.size(), [&](std::size_t i) { return std::array{X[i], Y[i], Z[i]}; });
  return out->close();
}

}  // namespace

std::variant<ToolMask, std::string> readmaskresult(const std::string& path, std::size_t nf, int m,
                                                   double tol) {
  std::optional<tools::JobReader> in = tools::JobReader::load(path);
  std::optional<tools::JobReader> tris = tools::JobReader::load(path);
  if (!in || !tris) return std::string("its result file cannot be read.");
  std::int32_t nvo = 0, nfo = 0;
  const std::string bad = "its result file is not a mask.";
  if (!in->read_int32(nvo) || !in->read_int32(nfo) || nvo < 0 || nfo < 0) return bad;
  if (in->remaining() != 24 * std::uint64_t(nvo) + 16 * std::uint64_t(nfo)) return bad;
  const std::uint64_t per_vertex = std::uint64_t(m) * (m + 1) / 2;
  const std::uint64_t per_face = std::uint64_t(m - 1) * (m - 1);
  const std::uint64_t blocks = m >= 2 ? std::uint64_t(nvo) / per_vertex : 0;
  if (blocks == 0 || blocks * per_vertex != std::uint64_t(nvo) || blocks * per_face != std::uint64_t(nfo))
    return readmaskresult(path, nf);
  // One subdivided triangle at a time: its vertices from the first part of the file, its
  // pieces from the second, checked as readmaskresult checks them.
  if (!tris->skip(8 + 24 * std::uint64_t(nvo))) return bad;
  ToolMask out;  // at least one straight triangle a block
  out.xyr.reserve(9 * blocks);
  out.triangles.reserve(4 * blocks);
  std::vector<double> v;
  std::vector<std::int32_t> t;
  for (std::uint64_t b = 0; b < blocks; ++b) {
    if (!in->read_real8s(3 * per_vertex, v) || !tris->read_int32s(4 * per_face, t)) return bad;
    for (double x : v)
      if (!std::isfinite(x)) return bad;
    const std::int64_t base = std::int64_t(b * per_vertex);
    bool own = true;  // the pieces name their block's own vertices and one source face
    for (std::size_t i = 0; i < t.size(); ++i) {
      const std::int64_t k = t[i];
      const std::int64_t top = i % 4 == 3 ? std::int64_t(nf) : std::int64_t(nvo);
      if (k < 1 || k > top) return bad;
      if (i % 4 == 3) own = own && k == t[3];
      else own = own && k > base && k <= base + std::int64_t(per_vertex);
    }
    if (!own) return readmaskresult(path, nf);  // not the tool's blocks after all
    const auto next = static_cast<std::int32_t>(out.xyr.size() / 3);
    if (maskcalc::shows_straight(v, m, tol)) {
      for (std::uint64_t i : {std::uint64_t(0), std::uint64_t(m - 1), per_vertex - 1})
        out.xyr.insert(out.xyr.end(), v.begin() + 3 * i, v.begin() + 3 * i + 3);
      out.triangles.insert(out.triangles.end(), {next + 1, next + 2, next + 3, t[3]});
      continue;
    }
    out.xyr.insert(out.xyr.end(), v.begin(), v.end());
    for (std::size_t i = 0; i < t.size(); ++i)
      out.triangles.push_back(i % 4 == 3 ? t[i] : static_cast<std::int32_t>(t[i] - base + next));
  }
  return out;
}

std::variant<ToolMask, std::string> readmaskresult(const std::string& path, std::size_t nf) {
  std::optional<tools::JobReader> in = tools::JobReader::load(path);
  if (!in) return std::string("its result file cannot be read.");
  std::int32_t nvo = 0, nfo = 0;
  const std::string bad = "its result file is not a mask.";
  if (!in->read_int32(nvo) || !in->read_int32(nfo) || nvo < 0 || nfo < 0) return bad;
  if (in->remaining() != 24 * std::uint64_t(nvo) + 16 * std::uint64_t(nfo)) return bad;
  ToolMask m;
  if (!in->read_real8s(3 * std::uint64_t(nvo), m.xyr) ||
      !in->read_int32s(4 * std::uint64_t(nfo), m.triangles))
    return bad;
  for (double x : m.xyr)
    if (!std::isfinite(x)) return bad;
  for (std::size_t i = 0; i < m.triangles.size(); ++i) {
    const std::int64_t k = m.triangles[i];
    const std::int64_t top = i % 4 == 3 ? std::int64_t(nf) : std::int64_t(nvo);
    if (k < 1 || k > top) return bad;
  }
  return m;
}

std::variant<ToolMask, MaskStopped, std::string> runmasktool(
    const std::vector<double>& P0, int precision, const std::string& option,
    std::span<const double> X, std::span<const double> Y, std::span<const double> Z,
    rt::MatrixView faces) {
  ToolJob run("mask", ".masks");
  const auto write = [&](const std::filesystem::path& job) {
    return writejob(job, P0, precision, X, Y, Z, faces);
  };
  if (const std::optional<ToolFailure> f =
          run.run("maskcalc", {option, "-straight"}, kMaskWaiting, write))
    return f->stopped ? std::variant<ToolMask, MaskStopped, std::string>(MaskStopped{}) : f->why;
  // The tool has joined every triangle that shows straight: the result is read as it stands.
  std::variant<ToolMask, std::string> read =
      readmaskresult(run.result().string(), faces.empty() ? 0 : faces.rows);
  if (ToolMask* m = std::get_if<ToolMask>(&read)) return std::move(*m);
  return std::get<std::string>(read);
}

}  // namespace gn
