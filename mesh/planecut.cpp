/*
 * Splits triangles along a plane and collects the section segments, working from one signed
 * distance per input vertex. The face cutter first makes points for the crossed edges of the
 * table, then walks the faces, looking those points up by vertex pair so that neighbours share
 * them. It returns its counts in an extra last row of tri, which the mesh_planecutnewtri3d wrapper
 * reads to size its output. The edge-only routine applies the same distances and interpolation
 * without building faces. Vertex numbers are 1-based in the matrices and 0-based inside the loops.
 */
#include "mesh/planecut.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "platform/runtime/errors.hpp"

namespace gn {

namespace {

// Signed distances of the vertices to the plane [nor P0], with the ones within a relative
// tolerance of the plane set to exactly 0 so that sides are decided consistently.
std::vector<double> plane_distances(const std::vector<double>& X, const std::vector<double>& Y,
                                    const std::vector<double>& Z,
                                    const std::vector<double>& plane) {
  if (plane.size() < 6) throw rt::RuntimeError("plane cut: the plane needs a normal and a point");
  const double nx = plane[0], ny = plane[1], nz = plane[2];
  // Coordinates beyond the shortest of the three lists are ignored, and the size of d then serves
  // as the vertex count for the callers.
  const std::size_t nv = std::min({X.size(), Y.size(), Z.size()});
  std::vector<double> d(nv);
  double scale = 1;
  for (std::size_t v = 0; v < nv; ++v) {
    const double dx = X[v] - plane[3], dy = Y[v] - plane[4], dz = Z[v] - plane[5];
    d[v] = nx * dx + ny * dy + nz * dz;
    scale = std::max({scale, std::fabs(dx), std::fabs(dy), std::fabs(dz)});
  }
  // The distances are not divided by the length of the normal, so the tolerance is multiplied by
  // it; scaling the normal leaves the sides unchanged. As scale starts at 1, small meshes get
  // 1e-12 as an absolute distance.
  const double tol = 1e-12 * scale * std::sqrt(nx * nx + ny * ny + nz * nz);
  for (double& x : d)
    if (std::fabs(x) <= tol) x = 0;
  return d;
}

// Exact comparison with 0 is enough here because plane_distances has already snapped the
// near-plane values.
int side(double d) {
  return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// Order-independent key of a vertex pair: (2, 5) and (5, 2) give the same value. It is unique as
// long as both indices fit in 32 bits.
std::uint64_t pair_key(std::size_t a, std::size_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint64_t>(b);
}

// Turns a 1-based vertex number into a 0-based index. The negated test also rejects NaN, for which
// both comparisons are false.
std::size_t vindex(double x, std::size_t nv) {
  if (!(x >= 1 && x <= static_cast<double>(nv)))
    throw rt::RuntimeError("plane cut: a face names a vertex that does not exist");
  return static_cast<std::size_t>(x) - 1;
}

}  // namespace

// Works in two passes, edge table then faces. A crossed face keeps its row for its first piece,
// and its other pieces go after the nf input faces, so input face numbers stay valid as row
// numbers.
PlaneCutResult mex_mesh_plane_cut_faces(const rt::Matrix& tri0, const rt::Matrix& tabc0,
                                        const std::vector<double>& X0,
                                        const std::vector<double>& Y0,
                                        const std::vector<double>& Z0,
                                        const std::vector<double>& plane) {
  const std::vector<double> d = plane_distances(X0, Y0, Z0, plane);
  const std::size_t nv = d.size(), nf = tri0.rows;
  PlaneCutResult r{rt::Matrix(), X0, Y0, Z0, rt::Matrix(), {}, {}};
  r.X.resize(nv);
  r.Y.resize(nv);
  r.Z.resize(nv);

  // One point per crossed edge, shared by every face on that edge (however many there are).
  std::unordered_map<std::uint64_t, std::size_t> points;  // edge -> 0-based vertex
  // Expects input vertices strictly on opposite sides, which makes the divisor nonzero and puts t
  // between 0 and 1. With the plane x = 0.25 and ends at x = 0 and 1, d is -0.25 and 0.75, so t =
  // -0.25 / -1 = 0.25.
  auto crossing = [&](std::size_t a, std::size_t b) {
    const auto key = pair_key(a, b);
    if (auto it = points.find(key); it != points.end()) return it->second;
    if (a > b) std::swap(a, b);  // the same point whichever face asks first
    const double t = d[a] / (d[a] - d[b]);
    r.X.push_back(r.X[a] + t * (r.X[b] - r.X[a]));
    r.Y.push_back(r.Y[a] + t * (r.Y[b] - r.Y[a]));
    r.Z.push_back(r.Z[a] + t * (r.Z[b] - r.Z[a]));
    const std::size_t p = r.X.size() - 1;
    points.emplace(key, p);
    return p;
  };
  // New points in the order of the edge table.
  if (tabc0.cols >= 2)
    for (std::size_t e = 0; e < tabc0.rows; ++e) {
      const std::size_t a = vindex(tabc0(e, 0), nv), b = vindex(tabc0(e, 1), nv);
      // The product is negative only for opposite sides; an edge with an end in the plane needs no
      // new point. A crossed edge absent from the table still gets its point later, when a face
      // asks for it.
      if (side(d[a]) * side(d[b]) < 0) crossing(a, b);
    }

  std::vector<std::array<double, 3>> faces(nf);
  std::vector<double> indt(nf), indi2(nf, 0.0);
  std::vector<std::array<double, 3>> extra;
  std::vector<double> extraSide, extraFrom;
  std::vector<std::array<double, 2>> segments;
  std::unordered_set<std::uint64_t> segSeen;
  // An edge lying in the plane is met once from each face beside it; the set keeps a single copy,
  // and segments stay in order of first discovery.
  auto segment = [&](std::size_t a, std::size_t b) {
    if (a > b) std::swap(a, b);  // smaller number first
    if (segSeen.insert(pair_key(a, b)).second) segments.push_back({double(a + 1), double(b + 1)});
  };
  auto num = [](std::size_t v) { return static_cast<double>(v + 1); };

  for (std::size_t f = 0; f < nf; ++f) {
    std::array<std::size_t, 3> v{};
    std::array<int, 3> s{};
    int npos = 0, nneg = 0, nzero = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      v[c] = vindex(tri0(f, c), nv);
      s[c] = side(d[v[c]]);
      npos += s[c] > 0;
      nneg += s[c] < 0;
      nzero += s[c] == 0;
    }
    faces[f] = {num(v[0]), num(v[1]), num(v[2])};
    // Without vertices on both sides there is nothing to split, so the face stays whole even if it
    // touches the plane.
    if (npos == 0 || nneg == 0) {
      indt[f] = nneg > 0 ? -1 : 1;  // a face lying in the plane counts on the positive side
      // The edge in the plane is the one opposite the only corner with a nonzero side. A face with
      // all three corners in the plane adds no segment.
      if (nzero == 2)               // an edge lying in the plane is part of the section
        for (std::size_t c = 0; c < 3; ++c)
          if (s[c] != 0) segment(v[(c + 1) % 3], v[(c + 2) % 3]);
      continue;
    }
    const double from = static_cast<double>(f + 1);
    // Stays 0 for uncut faces, which is how mesh_planecutnewtri3d recognises them.
    indi2[f] = from;
    // The three lists grow together, so entry k of each describes the same extra piece.
    auto addPiece = [&](std::array<double, 3> piece, int pieceSide) {
      extra.push_back(piece);
      extraSide.push_back(pieceSide);
      extraFrom.push_back(from);
    };
    if (nzero == 1) {
      // Rotate so the vertex in the plane comes first: [o u w], u and w on opposite sides.
      std::size_t c = 0;
      while (s[c] != 0) ++c;
      // Taking the corners cyclically keeps the winding, so the pieces [o u p] and [o p w] face
      // the same way as the input face.
      const std::size_t o = v[c], u = v[(c + 1) % 3], w = v[(c + 2) % 3];
      const std::size_t p = crossing(u, w);
      faces[f] = {num(o), num(u), num(p)};
      indt[f] = s[(c + 1) % 3];
      addPiece({num(o), num(p), num(w)}, s[(c + 2) % 3]);
      segment(o, p);
    } else {
      // The lone vertex on its side first: [L A B].
      const int lone = npos == 1 ? 1 : -1;
      std::size_t c = 0;
      while (s[c] != lone) ++c;
      const std::size_t L = v[c], A = v[(c + 1) % 3], B = v[(c + 2) % 3];
      const std::size_t pa = crossing(L, A), pb = crossing(L, B);
      faces[f] = {num(L), num(pa), num(pb)};
      indt[f] = lone;
      // The remaining quadrangle pa A B pb is divided along the diagonal pa B, both halves keeping
      // the winding of the input face.
      addPiece({num(pa), num(A), num(B)}, -lone);
      addPiece({num(pa), num(B), num(pb)}, -lone);
      segment(pa, pb);
    }
  }

  const std::size_t nbf = nf + extra.size();
  // One row more than there are faces, to hold the counts. Two faces each cut into three pieces
  // give nbf = 2 + 4 = 6 and a matrix of 7 rows.
  r.tri = rt::Matrix(nbf + 1, 3, 0.0);
  for (std::size_t f = 0; f < nbf; ++f) {
    const auto& row = f < nf ? faces[f] : extra[f - nf];
    for (std::size_t c = 0; c < 3; ++c) r.tri(f, c) = row[c];
  }
  r.tri(nbf, 0) = static_cast<double>(nbf);
  r.tri(nbf, 1) = static_cast<double>(r.X.size());
  r.tri(nbf, 2) = static_cast<double>(segments.size());
  r.indcut = rt::Matrix(segments.size(), 2);
  for (std::size_t k = 0; k < segments.size(); ++k) {
    r.indcut(k, 0) = segments[k][0];
    r.indcut(k, 1) = segments[k][1];
  }
  r.indt = std::move(indt);
  // Same order as the rows of tri: the nf input slots, then the extra pieces.
  r.indt.insert(r.indt.end(), extraSide.begin(), extraSide.end());
  r.indi2 = std::move(indi2);
  r.indi2.insert(r.indi2.end(), extraFrom.begin(), extraFrom.end());
  return r;
}

PlaneCutEdgesResult mex_mesh_plane_cut_faces3d(const rt::Matrix& tabc, const std::vector<double>& X,
                                               const std::vector<double>& Y,
                                               const std::vector<double>& Z,
                                               const std::vector<double>& plane) {
  const std::vector<double> d = plane_distances(X, Y, Z, plane);
  const std::size_t nv = d.size();
  PlaneCutEdgesResult r;
  r.indin.resize(nv);
  // Vertices in the plane count as inside, matching the positive side given to faces lying in it.
  for (std::size_t v = 0; v < nv; ++v) r.indin[v] = d[v] >= 0 ? 1 : 0;
  for (std::size_t e = 0; e < tabc.rows && tabc.cols >= 2; ++e) {
    std::size_t a = vindex(tabc(e, 0), nv), b = vindex(tabc(e, 1), nv);
    if (side(d[a]) * side(d[b]) >= 0) continue;
    // Same end order as in the face cutter, so both routines compute identical coordinates for an
    // edge.
    if (a > b) std::swap(a, b);
    const double t = d[a] / (d[a] - d[b]);
    r.indic.push_back(static_cast<double>(e + 1));
    r.Xi.push_back(X[a] + t * (X[b] - X[a]));
    r.Yi.push_back(Y[a] + t * (Y[b] - Y[a]));
    r.Zi.push_back(Z[a] + t * (Z[b] - Z[a]));
  }
  return r;
}

PlaneCut mesh_planecutnewtri3d(const rt::Matrix& tri0, const rt::Matrix& tabc0,
                               const std::vector<double>& X0, const std::vector<double>& Y0,
                               const std::vector<double>& Z0, const std::vector<double>& nor,
                               const std::vector<double>& P0) {
  if (nor.size() < 3 || P0.size() < 3)
    throw rt::RuntimeError("plane cut: the plane needs a normal and a point");
  const std::vector<double> plane{nor[0], nor[1], nor[2], P0[0], P0[1], P0[2]};
  PlaneCutResult m = mex_mesh_plane_cut_faces(tri0, tabc0, X0, Y0, Z0, plane);
  const rt::Matrix& t = m.tri;
  // The last row holds the numbers of faces, points and segments, and must not be copied as a
  // face.
  const std::size_t last = t.rows - 1;
  const auto nbf = static_cast<std::size_t>(t(last, 0));
  const auto nbn = static_cast<std::size_t>(t(last, 1));
  const auto nbc = static_cast<std::size_t>(t(last, 2));
  PlaneCut out;
  out.tri = rt::Matrix(nbf, 3);
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t f = 0; f < nbf; ++f) out.tri(f, c) = t(f, c);
  out.X.assign(m.X.begin(), m.X.begin() + nbn);
  out.Y.assign(m.Y.begin(), m.Y.begin() + nbn);
  out.Z.assign(m.Z.begin(), m.Z.begin() + nbn);
  out.indcut = rt::Matrix(nbc, 2);
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t k = 0; k < nbc; ++k) out.indcut(k, c) = m.indcut(k, c);
  out.indt.assign(m.indt.begin(), m.indt.begin() + nbf);
  out.indnew.resize(nbf);
  // An uncut face kept its row, so its own 1-based number is its origin.
  for (std::size_t f = 0; f < nbf; ++f)
    out.indnew[f] = m.indi2[f] != 0 ? m.indi2[f] : double(f + 1);
  return out;
}

PlaneCutEdgesResult mesh_planecutfaces3d(const rt::Matrix& tabc, const std::vector<double>& X,
                                         const std::vector<double>& Y, const std::vector<double>& Z,
                                         const std::vector<double>& nor,
                                         const std::vector<double>& P0) {
  // Checked before the braces below index nor and P0; the size test in plane_distances would come
  // too late.
  if (nor.size() < 3 || P0.size() < 3)
    throw rt::RuntimeError("plane cut: the plane needs a normal and a point");
  return mex_mesh_plane_cut_faces3d(tabc, X, Y, Z, {nor[0], nor[1], nor[2], P0[0], P0[1], P0[2]});
}

}  // namespace gn
