#include "tools/stlconvert/stlconvert.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <cmath>

#include "tools/common/large_tables.hpp"

namespace gn::stlconvert {

namespace {

// Groups up to this size are merged pair by pair; larger ones through a grid of cells.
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

// Cell coordinate of a value: cells of width 2 tol, so the values of two close corners
// (|a - b| <= tol) lie in the same or neighbouring cells, also where the division rounds.
// Without a tolerance only equal values are close: the value is its own cell.
double cell_of(double v, double tol) {
  return tol > 0 ? std::floor(v / (2 * tol)) : v;
}

// The cell values next to c: c - 1 and c + 1 while these are exact, else the neighbouring
// representable values (cells of huge values are spaced wider than 1).
void neighbour_cells(double c, double out[3], int& n) {
  constexpr double kExact = 4503599627370496.0;  // 2^52
  const double lo = std::abs(c) < kExact ? c - 1 : std::nextafter(c, -HUGE_VAL);
  const double hi = std::abs(c) < kExact ? c + 1 : std::nextafter(c, HUGE_VAL);
  n = 0;
  for (double v : {lo, c, hi})
    if (n == 0 || v != out[n - 1]) out[n++] = v;
}

// Merges the group order[g0..g1] as the pairwise loop does: each corner not yet merged, in
// key order, takes in every later unmerged corner of the group that lies within tol of it.
// Large groups look only at the corners of the 27 cells around a corner; corners merged
// or passed are dropped from their cells as they are met, so every cell is scanned a
// bounded number of times and the work stays near linear whatever the keys.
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
  struct Member {
    double cx, cy, cz;
    std::size_t pos;  // position in key order
  };
  std::vector<Member> members;
  members.reserve(g1 - g0 + 1);
  for (std::size_t i = g0; i <= g1; ++i) {
    const std::uint32_t v = order[i];
    members.push_back(
        {cell_of(pts.x(v), tol), cell_of(pts.y(v), tol), cell_of(pts.z(v), tol), i});
  }
  const auto cell_less = [](const Member& a, const Member& b) {
    if (a.cx != b.cx) return a.cx < b.cx;
    if (a.cy != b.cy) return a.cy < b.cy;
    return a.cz < b.cz;
  };
  std::sort(members.begin(), members.end(), [&](const Member& a, const Member& b) {
    return cell_less(a, b) || (!cell_less(b, a) && a.pos < b.pos);
  });
  // Cells as ranges of `members`; a range shrinks as its corners are merged or passed.
  std::vector<std::size_t> cell_begin, cell_end;
  std::vector<std::size_t> cell_of_pos(g1 - g0 + 1);
  for (std::size_t m = 0; m < members.size(); ++m) {
    if (m == 0 || cell_less(members[m - 1], members[m])) {
      cell_begin.push_back(m);
      cell_end.push_back(m);
    }
    ++cell_end.back();
    cell_of_pos[members[m].pos - g0] = cell_begin.size() - 1;
  }
  const auto find_cell = [&](double cx, double cy, double cz) -> std::ptrdiff_t {
    const Member probe{cx, cy, cz, 0};
    std::size_t lo = 0, hi = cell_begin.size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (cell_less(members[cell_begin[mid]], probe))
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo == cell_begin.size() || cell_less(probe, members[cell_begin[lo]])) return -1;
    return static_cast<std::ptrdiff_t>(lo);
  };
  for (std::size_t i = g0; i <= g1; ++i) {
    const std::uint32_t v = order[i];
    if (target[v] != kUnmerged) continue;
    const Member& me = members[cell_begin[cell_of_pos[i - g0]]];
    double nx[3], ny[3], nz[3];
    int kx, ky, kz;
    neighbour_cells(me.cx, nx, kx);
    neighbour_cells(me.cy, ny, ky);
    neighbour_cells(me.cz, nz, kz);
    for (int a = 0; a < kx; ++a)
      for (int b = 0; b < ky; ++b)
        for (int c = 0; c < kz; ++c) {
          const std::ptrdiff_t cell = find_cell(nx[a], ny[b], nz[c]);
          if (cell < 0) continue;
          std::size_t& end = cell_end[static_cast<std::size_t>(cell)];
          std::size_t keep = cell_begin[static_cast<std::size_t>(cell)];
          for (std::size_t m = keep; m < end; ++m) {
            const std::size_t pos = members[m].pos;
            const std::uint32_t w = order[pos];
            if (pos <= i || target[w] != kUnmerged) continue;  // passed or merged: drop
            if (pts.close(v, w, tol)) {
              target[w] = v;
              continue;
            }
            members[keep++] = members[m];
          }
          end = keep;
        }
  }
}

}  // namespace

void heap_sort_keys(std::vector<double>& key, std::vector<std::uint32_t>& number) {
  const std::size_t n = key.size();
  if (n < 2) return;
  // 1-based positions, as the format states the sort.
  const auto K = [&](std::size_t i) -> double& { return key[i - 1]; };
  const auto N = [&](std::size_t i) -> std::uint32_t& { return number[i - 1]; };
  std::size_t l = n / 2 + 1, ir = n;
  for (;;) {
    double rk;
    std::uint32_t rn;
    if (l > 1) {
      --l;
      rk = K(l);
      rn = N(l);
    } else {
      rk = K(ir);
      rn = N(ir);
      K(ir) = K(1);
      N(ir) = N(1);
      if (--ir == 1) {
        K(1) = rk;
        N(1) = rn;
        return;
      }
    }
    std::size_t i = l, j = 2 * l;
    while (j <= ir) {
      // The keys two levels down are fetched ahead: a large heap is far beyond the caches.
      if (4 * j <= ir) __builtin_prefetch(&K(4 * j));
      if (j < ir && K(j) < K(j + 1)) ++j;
      if (!(rk < K(j))) break;
      K(i) = K(j);
      N(i) = N(j);
      i = j;
      j *= 2;
    }
    K(i) = rk;
    N(i) = rn;
  }
}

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
  tools::reserve_large(out.number, n);
  out.number.resize(n);
  if (n == 0) return out;
  double r[3] = {corners[0], corners[1], corners[2]};
  for (std::size_t i = 0; i < corners.size(); i += 3)
    for (int k = 0; k < 3; ++k) r[k] = std::min(r[k], corners[i + k]);
  for (double& v : r) v -= 1;

  // Distance keys sorted ascending by the heap sort of the format, whose order of equal
  // keys decides which of coincident corners represents them.
  std::vector<double> key;
  std::vector<std::uint32_t> order;
  tools::reserve_large(key, n);
  tools::reserve_large(order, n);
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = corners[3 * i] - r[0], dy = corners[3 * i + 1] - r[1],
                 dz = corners[3 * i + 2] - r[2];
    key.push_back(std::sqrt(dx * dx + dy * dy + dz * dz));
    order.push_back(static_cast<std::uint32_t>(i));
  }
  heap_sort_keys(key, order);

  const Corners pts{corners};
  std::vector<std::uint32_t> target;
  tools::reserve_large(target, n);
  target.assign(n, kUnmerged);
  std::size_t j1 = 0;
  while (j1 + 1 < n) {
    std::size_t k = j1 + 1;
    while (k < n && !(key[k] - key[j1] > tol)) ++k;
    if (k - j1 >= 2) merge_group(pts, order, j1, k - 1, tol, target);
    j1 = k;
  }

  const auto vertices = std::count(target.begin(), target.end(), kUnmerged);
  tools::reserve_large(out.corner, static_cast<std::size_t>(vertices));
  for (std::size_t i = 0; i < n; ++i)
    if (target[i] == kUnmerged) {
      out.corner.push_back(static_cast<std::uint32_t>(i));
      out.number[i] = static_cast<std::int32_t>(out.corner.size());
    }
  for (std::size_t i = 0; i < n; ++i)
    if (target[i] != kUnmerged) out.number[i] = out.number[target[i]];
  return out;
}

std::optional<std::filesystem::path> triangle_file_name(const std::filesystem::path& model) {
  const std::string name = model.filename().string();
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::size_t at = lower.find(".stl");
  if (at == std::string::npos) return std::nullopt;
  return model.parent_path() / (name.substr(0, at) + ".tri");
}

TriMesh convert(const Facets& facets, const Options& options, Report& report) {
  report = Report{};
  const std::vector<double>& corners = facets.corners;
  const std::size_t nf = facets.size(), vc = 3 * nf;
  const double D = model_diagonal(corners);

  TriMesh mesh;
  Merged merged;
  std::vector<std::size_t> kept;  // facets kept after merging
  tools::reserve_large(kept, nf);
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
    tools::reserve_large(merged.number, vc);
    tools::reserve_large(merged.corner, vc);
    for (std::size_t i = 0; i < vc; ++i) {
      merged.number.push_back(static_cast<std::int32_t>(i + 1));
      merged.corner.push_back(static_cast<std::uint32_t>(i));
    }
    for (std::size_t f = 0; f < nf; ++f) kept.push_back(f);
  }
  const std::vector<std::int32_t>& number = merged.number;
  report.unique = merged.corner.size();
  for (auto* col : {&mesh.X, &mesh.Y, &mesh.Z}) tools::reserve_large(*col, report.unique);
  for (auto* col : {&mesh.F1, &mesh.F2, &mesh.F3}) tools::reserve_large(*col, kept.size());
  for (auto* col : {&mesh.N1, &mesh.N2, &mesh.N3}) tools::reserve_large(*col, kept.size());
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
