#include "tools/stlconvert/stlconvert.hpp"

#include <algorithm>
#include <cmath>

namespace gn::stlconvert {

namespace {

// Groups up to this size are merged pair by pair; larger ones through an x-sorted window.
constexpr std::size_t kSmallGroup = 32;

struct Corners {
  const std::vector<double>& c;
  double x(std::size_t i) const { return c[3 * i]; }
  double y(std::size_t i) const { return c[3 * i + 1]; }
  double z(std::size_t i) const { return c[3 * i + 2]; }
  bool close(std::size_t v, std::size_t w, double tol) const {
    return std::abs(x(w) - x(v)) <= tol && std::abs(y(w) - y(v)) <= tol &&
           std::abs(z(w) - z(v)) <= tol;
  }
};

constexpr std::uint32_t kUnmerged = 0xffffffffu;

// Merges the group order[g0..g1]: each corner not yet merged, in key order, takes in every
// later unmerged corner of the group that lies within tol of it.
void merge_group(const Corners& pts, const std::vector<std::uint32_t>& order, std::size_t g0,
                 std::size_t g1, double tol, std::vector<std::uint32_t>& target) {
  if (g1 - g0 + 1 <= kSmallGroup) {
    for (std::size_t i = g0; i < g1; ++i) {
      const std::uint32_t v = order[i];
      if (target[v] != kUnmerged) continue;
      for (std::size_t j = i + 1; j <= g1; ++j) {
        const std::uint32_t w = order[j];
        if (target[w] == kUnmerged && pts.close(v, w, tol)) target[w] = v;
      }
    }
    return;
  }
  // Same outcome without comparing all pairs: only corners in the x window can be close.
  struct Member {
    double x;
    std::size_t pos;
  };
  std::vector<Member> byx;
  byx.reserve(g1 - g0 + 1);
  for (std::size_t i = g0; i <= g1; ++i) byx.push_back({pts.x(order[i]), i});
  std::sort(byx.begin(), byx.end(), [](const Member& a, const Member& b) {
    return a.x < b.x || (a.x == b.x && a.pos < b.pos);
  });
  for (std::size_t i = g0; i < g1; ++i) {
    const std::uint32_t v = order[i];
    if (target[v] != kUnmerged) continue;
    const double xv = pts.x(v);
    const double slack = tol + 1e-12 * (std::abs(xv) + tol);  // a superset of the window
    auto lo = std::lower_bound(byx.begin(), byx.end(), xv - slack,
                               [](const Member& m, double x) { return m.x < x; });
    for (auto it = lo; it != byx.end() && it->x <= xv + slack; ++it) {
      if (it->pos <= i) continue;
      const std::uint32_t w = order[it->pos];
      if (target[w] == kUnmerged && pts.close(v, w, tol)) target[w] = v;
    }
  }
}

}  // namespace

double model_diagonal(const std::vector<double>& corners) {
  if (corners.empty()) return std::sqrt(12.0);  // an empty box enlarged by 1
  double lo[3] = {corners[0], corners[1], corners[2]}, hi[3] = {lo[0], lo[1], lo[2]};
  for (std::size_t i = 0; i < corners.size(); i += 3)
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], corners[i + k]);
      hi[k] = std::max(hi[k], corners[i + k]);
    }
  const double dx = hi[0] - lo[0] + 2, dy = hi[1] - lo[1] + 2, dz = hi[2] - lo[2] + 2;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Merged merge_corners(const std::vector<double>& corners, double tol) {
  const std::size_t n = corners.size() / 3;
  Merged out;
  out.number.resize(n);
  if (n == 0) return out;
  double r[3] = {corners[0], corners[1], corners[2]};
  for (std::size_t i = 0; i < corners.size(); i += 3)
    for (int k = 0; k < 3; ++k) r[k] = std::min(r[k], corners[i + k]);
  for (double& v : r) v -= 1;

  // Distance keys sorted ascending; equal keys keep reading order, so the first-read of
  // coincident corners represents them.
  std::vector<double> key(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = corners[3 * i] - r[0], dy = corners[3 * i + 1] - r[1],
                 dz = corners[3 * i + 2] - r[2];
    key[i] = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  std::vector<std::uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return key[a] < key[b] || (key[a] == key[b] && a < b);
  });

  const Corners pts{corners};
  std::vector<std::uint32_t> target(n, kUnmerged);
  std::size_t j1 = 0;
  while (j1 + 1 < n) {
    std::size_t k = j1 + 1;
    while (k < n && !(key[order[k]] - key[order[j1]] > tol)) ++k;
    if (k - j1 >= 2) merge_group(pts, order, j1, k - 1, tol, target);
    j1 = k;
  }

  for (std::size_t i = 0; i < n; ++i)
    if (target[i] == kUnmerged) {
      out.corner.push_back(static_cast<std::uint32_t>(i));
      out.number[i] = static_cast<std::int32_t>(out.corner.size());
    }
  for (std::size_t i = 0; i < n; ++i)
    if (target[i] != kUnmerged) out.number[i] = out.number[target[i]];
  return out;
}

TriMesh convert(const Facets& facets, const Options& options, Report& report) {
  report = Report{};
  const std::vector<double>& corners = facets.corners;
  const std::size_t nf = facets.size(), vc = 3 * nf;
  const double D = model_diagonal(corners);

  TriMesh mesh;
  Merged merged;
  std::vector<std::size_t> kept;  // facets kept after merging
  kept.reserve(nf);
  if (options.merge) {
    report.merge_tol =
        options.merge_mode == Tolerance::relative ? options.merge_tol * D : options.merge_tol;
    merged = merge_corners(corners, report.merge_tol);
    const auto& num = merged.number;
    for (std::size_t f = 0; f < nf; ++f) {
      const std::int32_t a = num[3 * f], b = num[3 * f + 1], c = num[3 * f + 2];
      if (a != b && b != c && c != a) kept.push_back(f);
    }
    report.degenerate_nodes = nf - kept.size();
  } else {
    merged.number.resize(vc);
    merged.corner.resize(vc);
    for (std::size_t i = 0; i < vc; ++i) {
      merged.number[i] = static_cast<std::int32_t>(i + 1);
      merged.corner[i] = static_cast<std::uint32_t>(i);
    }
    for (std::size_t f = 0; f < nf; ++f) kept.push_back(f);
  }
  const std::vector<std::int32_t>& number = merged.number;
  report.unique = merged.corner.size();
  for (std::uint32_t i : merged.corner) {
    mesh.X.push_back(corners[3 * std::size_t{i}]);
    mesh.Y.push_back(corners[3 * std::size_t{i} + 1]);
    mesh.Z.push_back(corners[3 * std::size_t{i} + 2]);
  }

  const bool area_test = options.area_mode != Tolerance::none;
  report.area_tol =
      options.area_mode == Tolerance::relative ? options.area_tol * D * D : options.area_tol;
  for (std::size_t f : kept) {
    const std::int32_t n[3] = {number[3 * f], number[3 * f + 1], number[3 * f + 2]};
    double p[3][3];
    for (int m = 0; m < 3; ++m) {
      const std::size_t v = static_cast<std::size_t>(n[m] - 1);
      p[m][0] = mesh.X[v];
      p[m][1] = mesh.Y[v];
      p[m][2] = mesh.Z[v];
    }
    const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const double c[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                         u[0] * w[1] - u[1] * w[0]};
    const double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (area_test && len / 2 < report.area_tol) {
      ++report.degenerate_area;
      continue;
    }
    const double* read = &facets.normals[3 * f];
    // A face without area has no normal of its own: it keeps the one of the file.
    const bool own = !options.keep_normals && len > 0;
    mesh.F1.push_back(n[0]);
    mesh.F2.push_back(n[1]);
    mesh.F3.push_back(n[2]);
    mesh.N1.push_back(own ? c[0] / len : read[0]);
    mesh.N2.push_back(own ? c[1] / len : read[1]);
    mesh.N3.push_back(own ? c[2] / len : read[2]);
  }
  return mesh;
}

}  // namespace gn::stlconvert
