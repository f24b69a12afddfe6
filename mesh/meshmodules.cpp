// The table-building mesh computations: edge table, domains, repeated faces, vertex normals
// and group areas. They are written for models of a million faces: bucket and sort passes,
// no search over all faces per face.
#include "mesh/meshmodules.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "mesh/meshindex.hpp"

namespace gn {

namespace {

struct EdgeEntry {
  std::uint32_t hi;    // the larger end vertex
  std::uint32_t face;  // 1-based face number
};

}  // namespace

rt::Matrix mex_mesh_edge_table(double nbn, const rt::Matrix& faces) {
  const std::size_t nf = faces.rows;
  const std::size_t nc = std::min<std::size_t>(faces.cols, 3);
  // Buckets by the smaller end vertex, filled in face order, then each (small) bucket sorted
  // by the larger end: the rows come out ordered by n1, n2 with their faces ascending.
  std::size_t nv = valid_vertex_count(nbn, faces, nc);
  std::vector<std::uint32_t> start(nv + 2, 0);
  auto forEachEdge = [&](auto&& fn) {
    if (nc < 3) return;
    for (std::size_t f = 0; f < nf; ++f) {
      std::array<std::uint32_t, 3> v{};
      bool ok = true;
      for (std::size_t c = 0; c < 3; ++c) {
        const auto n = vertex_number(faces(f, c), nv);
        if (!n) {
          ok = false;
          break;
        }
        v[c] = *n;
      }
      if (!ok) continue;
      for (std::size_t c = 0; c < 3; ++c) {
        std::uint32_t a = v[c], b = v[(c + 1) % 3];
        if (a == b) continue;  // a degenerate side is no edge
        if (a > b) std::swap(a, b);
        fn(a, b, static_cast<std::uint32_t>(f + 1));
      }
    }
  };
  forEachEdge([&](std::uint32_t a, std::uint32_t, std::uint32_t) { ++start[a + 1]; });
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<EdgeEntry> entries(start.back());
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    forEachEdge([&](std::uint32_t a, std::uint32_t b, std::uint32_t f) {
      entries[fill[a]++] = {b, f};
    });
  }
  // Rows of one bucket: each distinct larger end, with its faces chained.
  std::size_t nrows = 0;
  const auto byHi = [](const EdgeEntry& x, const EdgeEntry& y) { return x.hi < y.hi; };
  auto forEachRow = [&](auto&& fn) {
    for (std::size_t a = 1; a <= nv; ++a) {
      auto first = entries.begin() + start[a], last = entries.begin() + start[a + 1];
      for (auto it = first; it != last;) {
        auto end = it;
        while (end != last && end->hi == it->hi) ++end;
        // Distinct faces of this edge (a face naming the same side twice counts once).
        std::uint32_t prev = it->face;
        std::size_t count = 1;
        for (auto k = it + 1; k != end; ++k) {
          if (k->face == prev) continue;
          fn(a, it->hi, prev, k->face);
          prev = k->face;
          ++count;
        }
        if (count == 1) fn(a, it->hi, prev, 0u);
        it = end;
      }
    }
  };
  for (std::size_t a = 1; a <= nv; ++a) {
    auto first = entries.begin() + start[a], last = entries.begin() + start[a + 1];
    // Stable, so faces stay ascending within one edge.
    if (last - first > 32) {
      std::stable_sort(first, last, byHi);
    } else {  // buckets hold a handful of edges: insertion sort, stable and allocation-free
      for (auto i = first + 1; i < last; ++i)
        for (auto j = i; j > first && byHi(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
    }
  }
  // Count the rows, then write them straight into the table.
  forEachRow([&](std::size_t, std::uint32_t, std::uint32_t, std::uint32_t) { ++nrows; });
  rt::Matrix tabc(nrows + 1, 4, 0.0);
  double* col[4] = {&tabc(0, 0), &tabc(0, 1), &tabc(0, 2), &tabc(0, 3)};
  std::size_t r = 0;
  forEachRow([&](std::size_t a, std::uint32_t b, std::uint32_t f1, std::uint32_t f2) {
    col[0][r] = double(a);
    col[1][r] = double(b);
    col[2][r] = double(f1);
    col[3][r] = double(f2);
    ++r;
  });
  tabc(nrows, 0) = static_cast<double>(nrows);
  return tabc;
}

namespace {

std::size_t find_root(std::vector<std::uint32_t>& parent, std::size_t x) {
  while (parent[x] != x) {
    parent[x] = parent[parent[x]];
    x = parent[x];
  }
  return x;
}

}  // namespace

// Flood fill from the lowest face without a domain. Each entry of adja joins its two faces
// both ways, so that a table in which a face is not listed back by its neighbour still gives
// each face one domain, and no face already numbered is taken into a later domain.
std::vector<double> domains_by_flood_fill(const rt::Matrix& adja, double& nbdom) {
  const std::size_t nf = adja.rows;
  const CompressedLists nb = compressed_lists(nf, [&](auto&& fn) {
    for (std::size_t f = 0; f < nf; ++f)
      for (std::size_t c = 0; c < adja.cols; ++c) {
        const double g = adja(f, c);
        if (!(g >= 1 && g <= double(nf))) continue;
        const auto gi = static_cast<std::uint32_t>(g) - 1;
        fn(f, gi);
        fn(gi, static_cast<std::uint32_t>(f));
      }
  });
  std::vector<double> indifa(nf, 0.0);
  std::vector<std::uint32_t> queue;
  queue.reserve(nf);
  double dom = 0;
  for (std::size_t seed = 0; seed < nf; ++seed) {
    if (indifa[seed] != 0) continue;
    indifa[seed] = ++dom;
    queue.assign(1, static_cast<std::uint32_t>(seed));
    for (std::size_t q = 0; q < queue.size(); ++q)
      for (std::uint32_t k = nb.start[queue[q]]; k < nb.start[queue[q] + 1]; ++k) {
        const std::uint32_t g = nb.item[k];
        if (indifa[g] != 0) continue;
        indifa[g] = dom;
        queue.push_back(g);
      }
  }
  nbdom = dom;
  return indifa;
}

std::vector<double> mex_mesh_compute_domains(const rt::Matrix& adja) {
  const std::size_t nf = adja.rows;
  std::vector<std::uint32_t> parent(nf);
  std::iota(parent.begin(), parent.end(), 0u);
  for (std::size_t f = 0; f < nf; ++f)
    for (std::size_t c = 0; c < adja.cols; ++c) {
      const double g = adja(f, c);
      if (!(g >= 1 && g <= double(nf))) continue;
      std::size_t a = find_root(parent, f), b = find_root(parent, std::size_t(g) - 1);
      if (a != b) parent[std::max(a, b)] = static_cast<std::uint32_t>(std::min(a, b));
    }
  // Roots are the lowest face of their set, so numbering roots in face order numbers the
  // domains in the order of their lowest face.
  double nbdom = 0;
  std::vector<double> out(nf, 0.0), number(nf, 0.0);
  for (std::size_t f = 0; f < nf; ++f) {
    const std::size_t r = find_root(parent, f);
    if (number[r] == 0) number[r] = ++nbdom;
    out[f] = number[r];
  }
  out.push_back(nbdom);
  return out;
}

std::vector<double> mex_mesh_identical_faces(const rt::Matrix& faces) {
  const std::size_t nf = faces.rows;
  std::vector<double> indi(nf + 1, 0.0);
  if (faces.cols < 3 || nf == 0) return indi;
  // Key: the row turned so that its smallest vertex comes first (same cyclic order).
  std::vector<std::array<double, 3>> keys(nf);
  std::vector<std::uint32_t> order;
  order.reserve(nf);
  for (std::size_t f = 0; f < nf; ++f) {
    const double a = faces(f, 0), b = faces(f, 1), c = faces(f, 2);
    if (std::isnan(a) || std::isnan(b) || std::isnan(c)) continue;
    if (a <= b && a <= c)
      keys[f] = {a, b, c};
    else if (b <= a && b <= c)
      keys[f] = {b, c, a};
    else
      keys[f] = {c, a, b};
    order.push_back(static_cast<std::uint32_t>(f));
  }
  std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
    return keys[x] != keys[y] ? keys[x] < keys[y] : x < y;
  });
  double nbid = 0;
  for (std::size_t i = 1; i < order.size(); ++i) {
    std::size_t j = i;
    while (j > 0 && keys[order[j - 1]] == keys[order[i]]) --j;
    if (j < i) {
      indi[order[i]] = order[j] + 1.0;  // the earlier face it repeats
      ++nbid;
    }
  }
  indi[nf] = nbid;
  return indi;
}

VertexNormalsResult mex_vertex_normals(double nbn, const rt::Matrix& faces,
                                       const rt::Matrix& fnormals) {
  VertexNormalsResult res;
  const std::size_t nf = faces.rows;
  if (nf == 0 || faces.cols == 0 || faces.cols > 4 || fnormals.rows != nf || fnormals.cols != 3)
    return res;
  const std::size_t nv = nbn > 0 && std::isfinite(nbn) ? static_cast<std::size_t>(nbn) : 0;
  const FaceLists lists = faces_at_vertices(faces, nv);
  res.vnormals = rt::Matrix(nv, 3, 0.0);
  res.nfan.assign(nv, 0.0);
  std::vector<std::array<double, 3>> rows, kept;
  for (std::size_t v = 0; v < nv; ++v) {
    const std::size_t b = lists.start[v], e = lists.start[v + 1];
    res.nfan[v] = double(e - b);
    if (e == b) continue;
    if (e - b == 1) {
      const std::size_t f = lists.face[b];
      for (std::size_t c = 0; c < 3; ++c) res.vnormals(v, c) = round_micro(fnormals(f, c));
      continue;
    }
    rows.clear();
    for (std::size_t k = b; k < e; ++k) {
      const std::size_t f = lists.face[k];
      rows.push_back({round_micro(fnormals(f, 0)), round_micro(fnormals(f, 1)),
                      round_micro(fnormals(f, 2))});
    }
    const auto m = unique_normals(rows, kept);
    for (std::size_t c = 0; c < 3; ++c) res.vnormals(v, c) = m[c];
  }
  return res;
}

GroupAreaNormals mex_stl_area_normals(double nb, const std::vector<double>& Indice,
                                      const std::vector<double>& tarea, const rt::Matrix& normals) {
  const std::size_t ng = nb > 0 && std::isfinite(nb) ? static_cast<std::size_t>(nb) : 0;
  GroupAreaNormals g{std::vector<double>(ng, 0.0), rt::Matrix(ng, 3, 0.0)};
  const std::size_t n = std::min({Indice.size(), tarea.size(), normals.rows});
  for (std::size_t f = 0; f < n; ++f) {
    const double k = Indice[f];
    if (!(k >= 1 && k <= double(ng))) continue;
    const std::size_t i = static_cast<std::size_t>(k) - 1;
    g.Area[i] += tarea[f];
    if (std::isnan(normals(f, 0)) || std::isnan(tarea[f])) continue;
    for (std::size_t c = 0; c < 3; ++c) g.Normal(i, c) += tarea[f] * normals(f, c);
  }
  return g;
}

}  // namespace gn
