/*
 * Turns a face list into an edge table and reads the other tables from that. The edge table feeds
 * the face adjacency, the sharp edges and the free-edge lines; the adjacency in turn feeds the
 * connected domains, while repeated faces are found from the face list directly. Numbers start at
 * 1 in the tables, so they are lowered by one wherever they index storage.
 */
#include "mesh/triangletables.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "mesh/meshindex.hpp"
#include "mesh/meshmodules.hpp"

namespace gn {

rt::Matrix mesh_edgetabletri(const rt::Matrix& faces) {
  const double nbn = static_cast<double>(valid_vertex_count(0, faces, 3));
  rt::Matrix tabc = mex_mesh_edge_table(nbn, faces);
  for (double& x : tabc.data) x = std::fabs(x);
  const std::size_t rows = tabc.rows;
  // The last row is no edge: its first entry holds the number of edges, so at most rows - 1 rows
  // are kept. An empty table is tested first because rows - 1 would wrap around.
  const std::size_t nbc =
      rows == 0 ? 0 : std::min(rows - 1, static_cast<std::size_t>(tabc(rows - 1, 0)));
  // Keep rows 1..nbc: columns move down in place (a model's table is large).
  for (std::size_t c = 1; c < tabc.cols; ++c)
    std::copy_n(tabc.data.begin() + c * rows, nbc, tabc.data.begin() + c * nbc);
  // Storage runs column by column: with 6 rows and nbc = 3, column 1 has moved from offset 6 to 3.
  // The tail can go only after every column has moved.
  tabc.data.resize(nbc * tabc.cols);
  tabc.rows = nbc;
  return tabc;
}

rt::Matrix mesh_adjacenttabletri(const rt::Matrix& tabc) {
  if (tabc.cols < 4) return rt::Matrix(0, 3);
  const std::size_t ne = tabc.rows;
  double mx = 0;
  for (std::size_t r = 0; r < ne; ++r) mx = std::max({mx, tabc(r, 2), tabc(r, 3)});
  const std::size_t nf = static_cast<std::size_t>(mx);
  // Every neighbour is kept, so that the table stays two-sided where more than two faces meet
  // at an edge: the domains and clusters grown over it then reach each face from both sides.
  CompressedLists nb = compressed_lists(nf, [&](auto&& fn) {
    for (std::size_t r = 0; r < ne; ++r) {
      const auto a = vertex_number(tabc(r, 2), nf), b = vertex_number(tabc(r, 3), nf);
      if (!a || !b) continue;
      // Lists are indexed from 0 but hold numbers from 1: a row with faces 2 and 5 puts 5 in list
      // 1 and 2 in list 4.
      fn(*a - 1, *b);
      fn(*b - 1, *a);
    }
  });
  std::size_t width = 3;
  for (std::size_t f = 0; f < nf; ++f)
    width = std::max<std::size_t>(width, nb.start[f + 1] - nb.start[f]);
  rt::Matrix adja(nf, width, 0.0);
  for (std::size_t f = 0; f < nf; ++f) {
    auto first = nb.item.begin() + nb.start[f], last = nb.item.begin() + nb.start[f + 1];
    std::sort(first, last);
    for (std::size_t c = 0; first != last; ++first, ++c) adja(f, c) = *first;
  }
  return adja;
}

std::vector<double> mesh_findsharpedges(const rt::Matrix& tabc, const rt::Matrix& normals,
                                        double alpha, double ilim) {
  std::vector<double> sharp, free;
  if (tabc.empty() || tabc.cols < 4) return sharp;
  // A wider angle has a smaller cosine: alpha = 20 gives c of about 0.94, and faces at right
  // angles give p = 0, hence sharp. This holds only for normals of unit length.
  const double c = std::cos(alpha / 180.0 * std::numbers::pi);
  auto normal = [&](double f, std::size_t k) {
    // Face 0 wraps to the largest size_t and so yields NaN, like a face without a normal row.
    const std::size_t r = static_cast<std::size_t>(f) - 1;
    return r < normals.rows && normals.cols >= 3 ? normals(r, k)
                                                 : std::numeric_limits<double>::quiet_NaN();
  };
  for (std::size_t r = 0; r < tabc.rows; ++r) {
    const double f1 = tabc(r, 2), f2 = tabc(r, 3);
    if (f2 == 0) {
      free.push_back(double(r + 1));
      continue;
    }
    double p = 0;
    for (std::size_t k = 0; k < 3; ++k) p += normal(f1, k) * normal(f2, k);
    // Opposite normals give -1, which becomes 1 here and so passes as smooth.
    if (ilim != 0) p = std::fabs(p);
    if (p < c) sharp.push_back(double(r + 1));  // NaN never compares below
  }
  sharp.insert(sharp.end(), free.begin(), free.end());
  return sharp;
}

FrontierLines mesh_frontier3d(const rt::Matrix& tabc, const std::vector<double>& X,
                              const std::vector<double>& Y, const std::vector<double>& Z) {
  FrontierLines out;
  if (tabc.cols < 4) return out;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t r = 0; r < tabc.rows; ++r) {
    if (tabc(r, 3) != 0) continue;
    out.ind.push_back(double(r + 1));
    const std::size_t a = static_cast<std::size_t>(tabc(r, 0)) - 1;
    const std::size_t b = static_cast<std::size_t>(tabc(r, 1)) - 1;
    for (auto [src, dst] : {std::pair{&X, &out.Xfr}, {&Y, &out.Yfr}, {&Z, &out.Zfr}}) {
      dst->push_back(src->at(a));
      dst->push_back(src->at(b));
      dst->push_back(nan);
    }
  }
  return out;
}

FrontierLines mesh_frontier3d(const rt::Matrix& tabc, const rt::Matrix& vertices) {
  return mesh_frontier3d(tabc, vertices.col(0), vertices.col(1), vertices.col(2));
}

Domains mesh_computedomains(const rt::Matrix& adja, bool avoidMexFunctions) {
  Domains d;
  if (avoidMexFunctions) {
    d.indifa = domains_by_flood_fill(adja, d.nbdom);
    return d;
  }
  d.indifa = mex_mesh_compute_domains(adja);
  // The module returns the number of domains after the last face's entry, so it must be read
  // before it is removed.
  d.nbdom = d.indifa.back();
  d.indifa.pop_back();
  return d;
}

IdenticalFaces mesh_identicalfaces(const rt::Matrix& faces) {
  IdenticalFaces r;
  r.indi = mex_mesh_identical_faces(faces);
  r.nbid = r.indi.back();
  r.indi.pop_back();
  return r;
}

}  // namespace gn
