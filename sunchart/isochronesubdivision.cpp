#include "sunchart/isochronesubdivision.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/runtime/errors.hpp"
#include "solar/chartsubdivision.hpp"

namespace gn {

namespace {

using Point = std::array<double, 3>;

// The nr points of the edge p1 p2 at equal angles seen from the view point (the origin),
// written to out[0..nr-1].
void equalangleedge(const Point& p1, const Point& p2, int nr, Point* out) {
  const SegmentPoints e = repartitionangleconstant({0, 0, 0}, p1, p2, nr);
  for (std::size_t k = 0; k < e.xr.size(); ++k) out[k] = {e.xr[k], e.yr[k], e.zr[k]};
}

}  // namespace

EquatorialMesh subdivideconstantangle(const EquatorialMesh& mesh, int nr) {
  if (nr < 0) throw rt::RuntimeError("The subdivision needs a number of points of 0 or more.");
  // Checked before the reference grid is built, whose size grows as nr^2 too.
  const double points = (nr + 2.0) * (nr + 3.0) / 2 * static_cast<double>(mesh.faces.size());
  if (points > std::numeric_limits<std::uint32_t>::max())
    throw rt::RuntimeError("The subdivided mesh is too large.");
  if (mesh.faces.empty()) return {};
  const TriangleSubdivision g = maillestriangle(nr);
  const std::size_t npt = g.xi.size(), nft = g.tri.rows, nf = mesh.faces.size();
  std::vector<std::array<std::uint32_t, 3>> tri0(nft);
  for (std::size_t t = 0; t < nft; ++t)
    for (std::size_t k = 0; k < 3; ++k) tri0[t][k] = static_cast<std::uint32_t>(g.tri(t, k)) - 1;

  // Grid positions of the edge points: A->B inside the first row, B->C the last point of
  // rows 2..nr+1, A->C their first point.
  std::vector<std::size_t> indc2, indc3;
  for (std::size_t k = 2, itot = static_cast<std::size_t>(nr) + 2;
       k <= static_cast<std::size_t>(nr) + 1; ++k) {
    const std::size_t nn = static_cast<std::size_t>(nr) + 3 - k;
    indc2.push_back(itot + nn - 1);
    indc3.push_back(itot);
    itot += nn;
  }

  EquatorialMesh out;
  out.vertices.resize(nf * npt);
  out.faces.resize(nf * nft);
  out.origin.resize(nf * nft);
  std::vector<Point> edge(static_cast<std::size_t>(nr));
  for (std::size_t f = 0; f < nf; ++f) {
    const Point& A = mesh.vertices[mesh.faces[f][0]];
    const Point& B = mesh.vertices[mesh.faces[f][1]];
    const Point& C = mesh.vertices[mesh.faces[f][2]];
    Point* p = out.vertices.data() + f * npt;
    for (std::size_t q = 0; q < npt; ++q)
      for (int c = 0; c < 3; ++c)
        p[q][c] = A[c] + (B[c] - A[c]) * g.xi[q] + (C[c] - A[c]) * g.eta[q];
    if (nr > 0) {
      // The corners as the grid holds them, like every other point of the face.
      const Point a = p[0], b = p[nr + 1], c = p[npt - 1];
      equalangleedge(a, b, nr, p + 1);
      equalangleedge(b, c, nr, edge.data());
      for (std::size_t k = 0; k < indc2.size(); ++k) p[indc2[k]] = edge[k];
      equalangleedge(a, c, nr, edge.data());
      for (std::size_t k = 0; k < indc3.size(); ++k) p[indc3[k]] = edge[k];
    }
    const auto shift = static_cast<std::uint32_t>(f * npt);
    for (std::size_t t = 0; t < nft; ++t) {
      out.faces[f * nft + t] = {tri0[t][0] + shift, tri0[t][1] + shift, tri0[t][2] + shift};
      out.origin[f * nft + t] = mesh.origin[f];
    }
  }
  return out;
}

}  // namespace gn
