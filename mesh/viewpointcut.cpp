#include "mesh/viewpointcut.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>

#include "mesh/triangletables.hpp"
#include "platform/runtime/errors.hpp"

namespace gn {

double param_epsilonzviewpoint() {
  return 1e-10;
}

ZRange param_projectionaxeszmin() {
  return {-1000, 1000};
}

namespace {

using Row = std::array<double, 3>;

Row row3(const rt::Matrix& m, std::size_t r) {
  Row x{};
  for (std::size_t c = 0; c < 3 && c < m.cols; ++c) x[c] = m(r, c);
  return x;
}

rt::Matrix to_matrix(const std::vector<Row>& rows, std::size_t cols) {
  rt::Matrix m(rows.size(), cols);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < cols; ++c) m(r, c) = rows[r][c];
  return m;
}

}  // namespace

CutMesh cutmesh(const std::vector<double>& P0, std::vector<double> X, std::vector<double> Y,
                std::vector<double> Z, const rt::Matrix& Faces, const rt::Matrix& Fnormals,
                const rt::Matrix& Indices) {
  CutMesh out{std::move(X), std::move(Y), std::move(Z), {}, {}, rt::Matrix(0, 3)};
  const std::size_t nf0 = Faces.rows;
  if (nf0 == 0) {
    out.Faces = Faces;
    out.Fnormals = Fnormals;
    return out;
  }

  // Face colours from the object rows, or one colour for every face: the colour of face f
  // is that of row colourrow[f] of `palette`.
  if (Fnormals.rows != nf0) throw rt::RuntimeError("cutmesh: one normal per face is needed");
  std::vector<Row> palette;
  std::vector<std::uint32_t> colourrow;
  bool withColors = true;
  if (Indices.cols > 3) {
    if (Indices.cols < 9) throw rt::RuntimeError("cutmesh: the object rows carry no colour");
    colourrow.reserve(nf0);
    for (std::size_t i = 0; i < Indices.rows; ++i) {
      const double n = Indices(i, 3) - Indices(i, 2) + 1;
      palette.push_back({Indices(i, 6), Indices(i, 7), Indices(i, 8)});
      for (double k = 0; k < n && colourrow.size() <= nf0; ++k)
        colourrow.push_back(static_cast<std::uint32_t>(i));
    }
    if (colourrow.size() != nf0)
      throw rt::RuntimeError("cutmesh: the object face ranges do not cover the faces");
  } else if (Indices.cols == 3 && Indices.rows >= 1) {
    palette.push_back(row3(Indices, 0));
    colourrow.assign(nf0, 0);
  } else {
    withColors = false;  // no colour asked for
  }

  const double zobs = P0.at(2) + param_epsilonzviewpoint();
  // The input vertices, before the points made on the plane are added after them.
  const std::size_t np = out.X.size();
  auto z = [&](double v) { return out.Z.at(static_cast<std::size_t>(v) - 1); };

  // Faces wholly below go; each face kept remembers the face it comes from, whose normal and
  // colour it takes at the end.
  std::vector<Row> faces;
  std::vector<std::size_t> source;
  faces.reserve(nf0);
  source.reserve(nf0);
  for (std::size_t f = 0; f < nf0; ++f) {
    const Row v = row3(Faces, f);
    if (std::max({z(v[0]), z(v[1]), z(v[2])}) < zobs) continue;
    faces.push_back(v);
    source.push_back(f);
  }
  if (faces.empty()) {
    out.Faces = rt::Matrix(0, Faces.cols);
    out.Fnormals = rt::Matrix(0, Fnormals.cols);
    return out;
  }

  // Only the faces with corners on both sides of the cut have a crossing edge, and every face
  // at such an edge is one of them: the edge table of those alone gives the crossing edges,
  // in the same order and with the same faces (numbered back), at a cost that follows the
  // cut, not the scene.
  std::vector<std::size_t> across;  // 0-based numbers of those faces among `faces`
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const Row& v = faces[f];
    const bool below = z(v[0]) < zobs || z(v[1]) < zobs || z(v[2]) < zobs;
    const bool above = z(v[0]) > zobs || z(v[1]) > zobs || z(v[2]) > zobs;
    if (below && above) across.push_back(f);
  }
  rt::Matrix crossing(across.size(), 3);
  for (std::size_t i = 0; i < across.size(); ++i)
    for (std::size_t c = 0; c < 3; ++c) crossing(i, c) = faces[across[i]][c];
  rt::Matrix tabc = mesh_edgetabletri(crossing);
  for (std::size_t r = 0; r < tabc.rows; ++r)
    for (std::size_t c = 2; c < 4; ++c)
      if (const double f = tabc(r, c); f != 0) tabc(r, c) = double(across[std::size_t(f) - 1] + 1);
  // Crossing edges numbered k = 1, 2, ... in table order; the repeated rows of a non-manifold
  // edge share the point of its first row.
  std::vector<std::tuple<std::size_t, int, std::size_t>> touches;  // face, role, k
  std::vector<std::array<double, 2>> ends;                         // ends of crossing edge k
  double prevA = -1, prevB = -1;
  for (std::size_t r = 0; r < tabc.rows; ++r) {
    const double a = tabc(r, 0), b = tabc(r, 1);
    const double za = z(a), zb = z(b);
    if (!((zobs - zb) * (zobs - za) < 0)) continue;
    if (a != prevA || b != prevB) {
      const std::size_t ia = static_cast<std::size_t>(a) - 1, ib = static_cast<std::size_t>(b) - 1;
      const double t = (zobs - za) / (zb - za);
      for (std::vector<double>* c : {&out.X, &out.Y, &out.Z})
        c->push_back((*c)[ia] + t * ((*c)[ib] - (*c)[ia]));
      ends.push_back({a, b});
      prevA = a;
      prevB = b;
    }
    const std::size_t k = ends.size();  // 1-based number of this crossing edge
    for (int role = 0; role < 2; ++role) {
      const double f = tabc(r, 2 + role);
      if (f != 0) touches.emplace_back(static_cast<std::size_t>(f) - 1, role, k);
    }
  }
  // Faces in increasing order; for each, its f1 edges then its f2 edges, each by k.
  std::sort(touches.begin(), touches.end());

  std::vector<Row> extraFaces;
  std::vector<std::size_t> extraSource;
  auto point = [&](std::size_t k) { return static_cast<double>(np + k); };
  for (std::size_t i = 0; i < touches.size();) {
    const std::size_t f = std::get<0>(touches[i]);
    std::vector<std::size_t> ii;
    for (; i < touches.size() && std::get<0>(touches[i]) == f; ++i) {
      const std::size_t k = std::get<2>(touches[i]);
      if (std::find(ii.begin(), ii.end(), k) == ii.end()) ii.push_back(k);
    }
    const Row fac = faces[f];
    std::vector<double> below, above;
    for (double v : fac) (z(v) < zobs ? below : above).push_back(v);
    if (below.size() == 2 && ii.size() == 2) {
      faces[f] = {above[0], point(ii[0]), point(ii[1])};
    } else if (below.size() == 1 && ii.size() == 2) {
      const double nd = below[0];
      auto other = [&](std::size_t k) {
        return ends[k - 1][0] == nd ? ends[k - 1][1] : ends[k - 1][0];
      };
      const double a1 = other(ii[0]), a2 = other(ii[1]);
      faces[f] = {a1, point(ii[0]), a2};
      extraFaces.push_back({a2, point(ii[0]), point(ii[1])});
      extraSource.push_back(source[f]);
    } else if (below.size() == 1 && ii.size() == 1) {
      // One vertex exactly at the cut height, one below, one above: a single crossing edge.
      // The piece above is the face with its vertex below moved to the crossing point, in
      // place, so the orientation is kept.
      for (double& v : faces[f])
        if (v == below[0]) v = point(ii[0]);
    }
  }
  faces.insert(faces.end(), extraFaces.begin(), extraFaces.end());
  source.insert(source.end(), extraSource.begin(), extraSource.end());
  out.Faces = to_matrix(faces, 3);
  const std::size_t nf = faces.size();
  out.Fnormals = rt::Matrix(nf, 3);
  for (std::size_t c = 0; c < 3 && c < Fnormals.cols; ++c)
    for (std::size_t f = 0; f < nf; ++f) out.Fnormals(f, c) = Fnormals(source[f], c);
  if (withColors) {
    out.FaceColors = rt::Matrix(nf, 3);
    for (std::size_t c = 0; c < 3; ++c)
      for (std::size_t f = 0; f < nf; ++f)
        out.FaceColors(f, c) = palette[colourrow[source[f]]][c];
  }
  return out;
}

}  // namespace gn
