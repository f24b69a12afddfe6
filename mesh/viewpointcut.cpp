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

Row row3(rt::MatrixView m, std::size_t r) {
  Row x{};
  for (std::size_t c = 0; c < 3 && c < m.cols; ++c) x[c] = m(r, c);
  return x;
}

}  // namespace

CutMesh cutmesh(const std::vector<double>& P0, std::vector<double> X, std::vector<double> Y,
                std::vector<double> Z, rt::MatrixView Faces, rt::MatrixView Fnormals,
                rt::MatrixView Indices, CutMesh spare) {
  CutMesh out{std::move(X), std::move(Y), std::move(Z), {}, {}, rt::Matrix(0, 3)};
  const std::size_t nf0 = Faces.rows;
  if (nf0 == 0) {
    out.Faces = Faces.copy();
    out.Fnormals = Fnormals.copy();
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

  // Faces wholly below go; each face kept is known by the face it comes from, whose corners,
  // normal and colour it takes at the end. Only the faces with corners on both sides of the
  // cut (`across`, numbers among the kept faces) are changed: their rows are kept apart.
  std::vector<std::uint32_t> source;
  std::vector<std::size_t> across;
  std::vector<Row> acrossrows;
  source.reserve(nf0);
  for (std::size_t f = 0; f < nf0; ++f) {
    const Row v = row3(Faces, f);
    const double z0 = z(v[0]), z1 = z(v[1]), z2 = z(v[2]);
    if (std::max({z0, z1, z2}) < zobs) continue;
    if (z0 < zobs || z1 < zobs || z2 < zobs) {
      across.push_back(source.size());
      acrossrows.push_back(v);
    }
    source.push_back(static_cast<std::uint32_t>(f));
  }
  if (source.empty()) {
    out.Faces = rt::Matrix(0, Faces.cols);
    out.Fnormals = rt::Matrix(0, Fnormals.cols);
    return out;
  }

  // Every face at a crossing edge is one of `across`: the edge table of those alone gives the
  // crossing edges, in the same order and with the same faces, at a cost that follows the
  // cut, not the scene. Its faces are numbered as in `across` (1-based).
  rt::Matrix crossing(across.size(), 3);
  for (std::size_t i = 0; i < across.size(); ++i)
    for (std::size_t c = 0; c < 3; ++c) crossing(i, c) = acrossrows[i][c];
  const rt::Matrix tabc = mesh_edgetabletri(crossing);
  // The points made on the plane follow the vertices, in room taken once.
  for (std::vector<double>* c : {&out.X, &out.Y, &out.Z}) c->reserve(np + tabc.rows);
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
  std::vector<std::uint32_t> extraSource;
  auto point = [&](std::size_t k) { return static_cast<double>(np + k); };
  for (std::size_t i = 0; i < touches.size();) {
    const std::size_t f = std::get<0>(touches[i]);  // among `across`
    std::vector<std::size_t> ii;
    for (; i < touches.size() && std::get<0>(touches[i]) == f; ++i) {
      const std::size_t k = std::get<2>(touches[i]);
      if (std::find(ii.begin(), ii.end(), k) == ii.end()) ii.push_back(k);
    }
    Row& fac = acrossrows[f];
    std::vector<double> below, above;
    for (double v : fac) (z(v) < zobs ? below : above).push_back(v);
    if (below.size() == 2 && ii.size() == 2) {
      fac = {above[0], point(ii[0]), point(ii[1])};
    } else if (below.size() == 1 && ii.size() == 2) {
      const double nd = below[0];
      auto other = [&](std::size_t k) {
        return ends[k - 1][0] == nd ? ends[k - 1][1] : ends[k - 1][0];
      };
      const double a1 = other(ii[0]), a2 = other(ii[1]);
      fac = {a1, point(ii[0]), a2};
      extraFaces.push_back({a2, point(ii[0]), point(ii[1])});
      extraSource.push_back(source[across[f]]);
    } else if (below.size() == 1 && ii.size() == 1) {
      // One vertex exactly at the cut height, one below, one above: a single crossing edge.
      // The piece above is the face with its vertex below moved to the crossing point, in
      // place, so the orientation is kept.
      for (double& v : fac)
        if (v == below[0]) v = point(ii[0]);
    }
  }

  // The tables, written over the storage of the cut before: the kept faces (those across
  // the cut as changed), then the added pieces.
  const std::size_t nkept = source.size(), nf = nkept + extraFaces.size();
  source.insert(source.end(), extraSource.begin(), extraSource.end());
  out.Faces = rt::Matrix::over(std::move(spare.Faces.data), nf, 3);
  for (std::size_t f = 0, j = 0; f < nf; ++f) {
    Row v;
    if (f >= nkept)
      v = extraFaces[f - nkept];
    else if (j < across.size() && across[j] == f)
      v = acrossrows[j++];
    else
      v = row3(Faces, source[f]);
    for (std::size_t c = 0; c < 3; ++c) out.Faces(f, c) = v[c];
  }
  const std::size_t nc = std::min<std::size_t>(3, Fnormals.cols);
  out.Fnormals = rt::Matrix::over(std::move(spare.Fnormals.data), nf, 3);
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t f = 0; f < nf; ++f) out.Fnormals(f, c) = c < nc ? Fnormals(source[f], c) : 0.0;
  if (withColors) {
    out.FaceColors = rt::Matrix::over(std::move(spare.FaceColors.data), nf, 3);
    for (std::size_t c = 0; c < 3; ++c)
      for (std::size_t f = 0; f < nf; ++f)
        out.FaceColors(f, c) = palette[colourrow[source[f]]][c];
  }
  return out;
}

}  // namespace gn
