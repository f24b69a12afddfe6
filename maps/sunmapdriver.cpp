/*
 * Turns the scene and map points of a window into a job file, has a console tool compute one
 * factor per point, and hands the factors back in the caller's order. sunmap gathers the scene,
 * sorts free points by height, and lets ToolJob call writejob and start the program toolname
 * picks. readfactors then checks the result before the sort is undone.
 */
#include "maps/sunmapdriver.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "maps/mapscene.hpp"
#include "tools/common/le_file.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

constexpr const char* kWaiting = "Computing the map. Please wait ...";

bool writejob(const std::filesystem::path& job, const MapScene& s, std::int32_t grid) {
  std::optional<tools::LeWriter> out = tools::LeWriter::create(job);
  if (!out) return false;
  std::vector<std::int32_t> head = scenecounts(s);
  head.push_back(grid);
  out->write_int32s(head);
  writescene(*out, s);
  out->write_int32(s.object ? 1 : 0);
  out->write_real8s(s.M);
  return out->close();
}

// The tool's projection option and program for the projection name.
std::string projectionoption(const std::string& projec) {
  // The first five letters make the option: "equivalent" gives "-equiv", "stereography2" gives
  // "-stere".
  return "-" + projec.substr(0, 5);
}

std::string toolname(hg::Handle hhel, const std::string& projec) {
  const bool factor =
      projec == "stereography2" || projec == "equivalent" || projec == "orthographic";
  // An unset or zero ComputeInProjection selects plain sunmap, whatever the projection.
  const rt::Value inproj = getappdata1(hhel, "ComputeInProjection");
  return factor && !inproj.isempty() && inproj.scalar() != 0 ? "sunmap_proj" : "sunmap";
}

}  // namespace

std::optional<std::vector<double>> readfactors(const std::string& path, std::size_t nbp) {
  std::optional<tools::JobReader> in = tools::JobReader::load(path);
  std::vector<double> V;
  if (!in || !in->read_real8s(nbp, V)) return std::nullopt;
  for (double v : V)
    if (!std::isfinite(v)) return std::nullopt;
  return V;
}

FactorMap sunmap(hg::Handle hhel, const std::string& projec, const std::vector<double>& X,
                 const std::vector<double>& Y, const std::vector<double>& Z,
                 const rt::Value& indifa, const std::vector<double>& norma) {
  MapScene s = mapscene(hhel, X, Y, Z, indifa, norma);
  if (s.object) rotatecm(s);
  const std::size_t nbp = s.PX.size();
  // Free points go by ascending height; order[k] is the caller's point written k-th.
  std::vector<std::size_t> order(nbp);
  std::iota(order.begin(), order.end(), 0);
  if (!s.object) {
    // Equal heights keep the caller's order. An object map skips the sort, so order stays the
    // identity.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return s.PZ[a] < s.PZ[b]; });
    const auto permute = [&](std::vector<double>& v) {
      std::vector<double> w(nbp);
      for (std::size_t k = 0; k < nbp; ++k) w[k] = v[order[k]];
      v = std::move(w);
    };
    // The sort reads s.PZ through order, so the coordinates move only once order is final.
    permute(s.PX), permute(s.PY), permute(s.PZ);
  }
  FactorMap out;
  ToolJob run("map", ".maps");
  const rt::Value grid = getappdata1(hhel, "FortranGridSize");
  const auto write = [&](const std::filesystem::path& job) {
    return writejob(job, s, static_cast<std::int32_t>(grid.scalar()));
  };
  std::vector<std::string> options{projectionoption(projec)};
  if (s.object) options.push_back("-d");
  options.push_back("-print");
  if ((out.failure = run.run(toolname(hhel, projec), options, kWaiting, write))) return out;
  // Read while run is alive, since its destructor deletes the result file.
  const std::optional<std::vector<double>> V = readfactors(run.result().string(), nbp);
  if (!V) {
    out.failure =
        ToolFailure{false, "its result file is missing or holds no factors for its points."};
    return out;
  }
  out.V.assign(nbp, 0);
  // Heights 3, 1, 2 give order 1, 2, 0, so the first factor read goes to point 1 and the last to
  // point 0.
  for (std::size_t k = 0; k < nbp; ++k) out.V[order[k]] = (*V)[k];
  return out;
}

}  // namespace gn
