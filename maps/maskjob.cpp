#include "maps/maskjob.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "maps/tooljob.hpp"
#include "tools/common/le_file.hpp"

namespace gn {

namespace {

namespace fs = std::filesystem;

constexpr const char* kKept = " The previous mask is kept.";

// The job as the tool reads it: nv, nf, p; P0; the faces; the vertices, row after row.
bool writejob(const fs::path& job, const std::vector<double>& P0, int precision,
              const std::vector<double>& X, const std::vector<double>& Y,
              const std::vector<double>& Z, const rt::Matrix& faces) {
  std::optional<tools::LeWriter> out = tools::LeWriter::create(job);
  if (!out) return false;
  const std::size_t nf = faces.empty() ? 0 : faces.rows;
  out->write_int32s(std::vector<std::int32_t>{static_cast<std::int32_t>(X.size()),
                                              static_cast<std::int32_t>(nf), precision});
  out->write_real8s(P0);
  std::vector<std::int32_t> f(3 * nf);
  for (std::size_t i = 0; i < nf; ++i)
    for (std::size_t c = 0; c < 3; ++c) f[3 * i + c] = static_cast<std::int32_t>(faces(i, c));
  out->write_int32s(f);
  std::vector<double> v(3 * X.size());
  for (std::size_t i = 0; i < X.size(); ++i) {
    v[3 * i] = X[i];
    v[3 * i + 1] = Y[i];
    v[3 * i + 2] = Z[i];
  }
  out->write_real8s(v);
  return out->close();
}

std::string failure(const std::string& why) {
  return "The sky mask was not computed: " + why + kKept;
}

}  // namespace

std::variant<ToolMask, std::string> readmaskresult(const std::string& path, std::size_t nf) {
  std::optional<tools::JobReader> in = tools::JobReader::load(path);
  if (!in) return failure("its result file cannot be read.");
  std::int32_t nvo = 0, nfo = 0;
  const std::string bad = failure("its result file is not a mask.");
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
    const std::vector<double>& X, const std::vector<double>& Y, const std::vector<double>& Z,
    const rt::Matrix& faces) {
  ToolJob run("mask", ".masks");
  if (!writejob(run.job(), P0, precision, X, Y, Z, faces))
    return failure("its job file cannot be written.");
  if (const std::optional<ToolFailure> f =
          run.run("maskcalc", {option}, "Computing the sky mask. Please wait ..."))
    return f->stopped ? std::variant<ToolMask, MaskStopped, std::string>(MaskStopped{})
                      : failure(f->why);
  std::variant<ToolMask, std::string> read =
      readmaskresult(run.result().string(), faces.empty() ? 0 : faces.rows);
  if (ToolMask* m = std::get_if<ToolMask>(&read)) return std::move(*m);
  return std::get<std::string>(read);
}

}  // namespace gn
