/*
 * Computes areas, normals, edge ratios, extents and compacted vertex lists from faces that hold
 * 1-based vertex numbers stored as doubles. The overloads taking a vertex matrix split it into
 * columns and call the column versions. In the area, normal and edge measures, at turns an entry
 * that names no vertex into a NaN coordinate, so a bad face needs no separate check.
 * meshdimensions and removeunusedvertices use vertex_number instead and skip such entries.
 */
#include "mesh/trianglegeometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mesh/meshindex.hpp"
#include "mesh/meshmodules.hpp"

namespace gn {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEps = 2.220446049250313e-16;

// Coordinate of vertex number x; NaN when x names no vertex.
double at(const std::vector<double>& v, double x) {
  // A NaN x fails the first comparison, so it never reaches the cast, which would be undefined for
  // it. A fraction is cut off: 2.7 reads the second entry.
  return x >= 1 && x <= static_cast<double>(v.size()) ? v[static_cast<std::size_t>(x) - 1] : kNaN;
}

struct Corners {
  double x[3], y[3], z[3];
};

Corners corners(const rt::Matrix& tri, std::size_t f, const std::vector<double>& X,
                const std::vector<double>& Y, const std::vector<double>& Z) {
  Corners c{};
  for (std::size_t k = 0; k < 3; ++k) {
    // A table with fewer than three columns gives NaN corners instead of a read outside the row.
    const double n = tri.cols > k ? tri(f, k) : kNaN;
    c.x[k] = at(X, n);
    c.y[k] = at(Y, n);
    c.z[k] = at(Z, n);
  }
  return c;
}

// C = (P2 - P1) x (P3 - P1)
std::array<double, 3> cross(const Corners& c) {
  const double ax = c.x[1] - c.x[0], ay = c.y[1] - c.y[0], az = c.z[1] - c.z[0];
  const double bx = c.x[2] - c.x[0], by = c.y[2] - c.y[0], bz = c.z[2] - c.z[0];
  return {ay * bz - by * az, az * bx - ax * bz, ax * by - bx * ay};
}

double norm3(const std::array<double, 3>& v) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}


}  // namespace

std::vector<double> mesh_areatri3d(const rt::Matrix& tri, const std::vector<double>& X,
                                   const std::vector<double>& Y, const std::vector<double>& Z) {
  std::vector<double> A(tri.rows);
  // The cross product's length is the area of the parallelogram on the two edges, hence the half;
  // a NaN corner makes the area NaN.
  for (std::size_t f = 0; f < tri.rows; ++f) A[f] = norm3(cross(corners(tri, f, X, Y, Z))) / 2;
  return A;
}

std::vector<double> mesh_areatri3d(const rt::Matrix& tri, const rt::Matrix& vertices) {
  return mesh_areatri3d(tri, vertices.col(0), vertices.col(1), vertices.col(2));
}

FaceNormals mesh_normaltri3d(const rt::Matrix& tri, const std::vector<double>& X,
                             const std::vector<double>& Y, const std::vector<double>& Z) {
  FaceNormals r{rt::Matrix(tri.rows, 3, kNaN), std::vector<double>(tri.rows)};
  for (std::size_t f = 0; f < tri.rows; ++f) {
    const auto C = cross(corners(tri, f, X, Y, Z));
    const double len = norm3(C);
    // NOR starts as NaN, and a length that is too small or itself NaN fails this test and leaves
    // the row so. With two perpendicular edges of 1e-8 the length is 1e-16, below kEps: no normal,
    // yet the area is still stored as 5e-17.
    if (len >= kEps)
      for (std::size_t k = 0; k < 3; ++k) r.NOR(f, k) = C[k] / len;
    r.A[f] = len / 2;
  }
  return r;
}

FaceNormals mesh_normaltri3d(const rt::Matrix& tri, const rt::Matrix& vertices) {
  return mesh_normaltri3d(tri, vertices.col(0), vertices.col(1), vertices.col(2));
}

AspectRatios mesh_aspectratiotri3d(const rt::Matrix& faces, const std::vector<double>& X,
                                   const std::vector<double>& Y, const std::vector<double>& Z) {
  const std::size_t nf = faces.rows;
  AspectRatios q{std::vector<double>(nf), std::vector<double>(nf), std::vector<double>(nf)};
  for (std::size_t f = 0; f < nf; ++f) {
    const Corners c = corners(faces, f, X, Y, Z);
    double L[3];
    for (int k = 0; k < 3; ++k) {
      const int j = (k + 1) % 3;
      L[k] = std::hypot(c.x[j] - c.x[k], c.y[j] - c.y[k], c.z[j] - c.z[k]);
    }
    // Taken before the floor below, so lmax is the true length. A face whose corners coincide gets
    // lmax 0, lmin 1e-6 and ratio 0, with no division by zero; edges of 3, 4 and 5 give 5 / 3.
    q.lmax[f] = std::max({L[0], L[1], L[2]});
    for (double& l : L) l = std::max(l, 1e-6);
    q.lmin[f] = std::min({L[0], L[1], L[2]});
    q.aratio[f] = q.lmax[f] / q.lmin[f];
  }
  return q;
}

AspectRatios mesh_aspectratiotri3d(const rt::Matrix& faces, const rt::Matrix& vertices) {
  return mesh_aspectratiotri3d(faces, vertices.col(0), vertices.col(1), vertices.col(2));
}

VertexNormals mesh_vertexnormals(const rt::Matrix& faces, const rt::Matrix& fnormals,
                                 bool avoidMexFunctions) {
  const std::size_t nbn = valid_vertex_count(0, faces, std::min<std::size_t>(faces.cols, 4));
  if (!avoidMexFunctions) {
    VertexNormalsResult m = mex_vertex_normals(static_cast<double>(nbn), faces, fnormals);
    return {std::move(m.vnormals), std::move(m.nfan)};
  }
  VertexNormals out;
  const std::size_t nf = faces.rows;
  // Guards the direct indexing below, which reads three normal columns for each face. It applies
  // to this branch only; the other one has already returned.
  if (nf == 0 || faces.cols == 0 || faces.cols > 4 || fnormals.rows != nf || fnormals.cols != 3)
    return out;
  auto rounded = [&](std::size_t f) -> std::array<double, 3> {
    return {round_micro(fnormals(f, 0)), round_micro(fnormals(f, 1)), round_micro(fnormals(f, 2))};
  };
  const FaceLists lists = faces_at_vertices(faces, nbn);
  out.vnormals = rt::Matrix(nbn, 3, 0.0);
  out.nfan.assign(nbn, 0.0);
  std::vector<std::array<double, 3>> rows, kept;
  for (std::size_t v = 0; v < nbn; ++v) {
    // The faces at vertex v are lists.face[b] up to but not including lists.face[e], so start is
    // read one place past the last vertex.
    const std::size_t b = lists.start[v], e = lists.start[v + 1];
    out.nfan[v] = static_cast<double>(e - b);
    // A number that no face uses keeps a zero normal and a count of 0.
    if (e == b) continue;
    std::array<double, 3> n;
    if (e - b == 1) {
      n = rounded(lists.face[b]);  // as it is, NaN included
    } else {
      rows.clear();
      for (std::size_t k = b; k < e; ++k) rows.push_back(rounded(lists.face[k]));
      // rows and kept live outside the loop so that their storage is reused from vertex to vertex.
      n = unique_normals(rows, kept);
    }
    for (std::size_t c = 0; c < 3; ++c) out.vnormals(v, c) = n[c];
  }
  return out;
}

// Marks the vertices named by the faces first, then takes the extremes over the marked ones, so a
// stray unused vertex does not widen the box.
MeshDimensions meshdimensions(const rt::Matrix& faces, const rt::Matrix& vertices) {
  MeshDimensions d;
  constexpr double inf = std::numeric_limits<double>::infinity();
  d.cmin = {inf, inf, inf};
  d.cmax = {-inf, -inf, -inf};
  std::vector<char> used(vertices.rows, 0);
  for (double x : faces.data)
    if (const auto v = vertex_number(x, vertices.rows)) used[*v - 1] = 1;
  bool any = false;
  for (std::size_t v = 0; v < vertices.rows; ++v) {
    if (!used[v]) continue;
    any = true;
    for (std::size_t c = 0; c < 3; ++c) {
      // The stored extreme is the first argument on purpose: a NaN coordinate fails the comparison
      // and leaves it unchanged, whereas with the arguments swapped NaN would be taken over.
      d.cmin[c] = std::min(d.cmin[c], vertices(v, c));
      d.cmax[c] = std::max(d.cmax[c], vertices(v, c));
    }
  }
  // Without this an empty selection would report the starting infinities as its box; NaN carries
  // on into dim as well.
  if (!any) d.cmin = d.cmax = {kNaN, kNaN, kNaN};
  for (std::size_t c = 0; c < 3; ++c) d.dim[c] = d.cmax[c] - d.cmin[c];
  return d;
}

FacesVertices removeunusedvertices(const rt::Matrix& faces, const rt::Matrix& vertices) {
  // New number of each old vertex, 0 for unused ones; the list is ascending by construction.
  std::vector<double> renumber(vertices.rows, 0.0);
  // First pass: 1 is just a mark here and is replaced by the new number below.
  for (double x : faces.data)
    if (const auto v = vertex_number(x, vertices.rows)) renumber[*v - 1] = 1;
  std::vector<std::size_t> kept;
  for (std::size_t v = 0; v < vertices.rows; ++v)
    if (renumber[v] != 0) {
      // The order of the kept vertices is unchanged. With four vertices and the single face (1, 3,
      // 4), renumber becomes 1, 0, 2, 3 and the face becomes (1, 2, 3).
      kept.push_back(v);
      renumber[v] = static_cast<double>(kept.size());
    }
  FacesVertices r{faces, vertices.rows_of(kept)};
  // Looked up against the old vertex count, because the entries still hold old numbers until they
  // are overwritten here.
  for (double& x : r.faces.data) {
    const auto v = vertex_number(x, vertices.rows);
    x = v ? renumber[*v - 1] : 0.0;
  }
  return r;
}

namespace {

double tri_plan_area(const rt::Matrix& t, std::size_t f, const std::vector<double>& X,
                     const std::vector<double>& Y) {
  const double x1 = at(X, t(f, 0)), y1 = at(Y, t(f, 0));
  const double dx12 = at(X, t(f, 1)) - x1, dy12 = at(Y, t(f, 1)) - y1;
  const double dx13 = at(X, t(f, 2)) - x1, dy13 = at(Y, t(f, 2)) - y1;
  // The absolute value makes the result independent of the corner order.
  return std::fabs(dx12 * dy13 - dy12 * dx13) / 2;
}

double quad_plan_area(const rt::Matrix& q, std::size_t f, const std::vector<double>& X,
                      const std::vector<double>& Y) {
  auto x = [&](std::size_t k) { return at(X, q(f, k)); };
  auto y = [&](std::size_t k) { return at(Y, q(f, k)); };
  // Half the cross product of the diagonals. The unit square (0,0), (1,0), (1,1), (0,1) gives (1 *
  // 1 - 1 * (-1)) / 2 = 1, and the reverse order gives -1.
  return ((x(2) - x(0)) * (y(3) - y(1)) - (y(2) - y(0)) * (x(3) - x(1))) / 2;
}

}  // namespace

std::vector<double> mesh_areatri(const rt::Matrix& tri, const std::vector<double>& X,
                                 const std::vector<double>& Y) {
  std::vector<double> A(tri.rows);
  for (std::size_t f = 0; f < tri.rows; ++f) A[f] = tri_plan_area(tri, f, X, Y);
  return A;
}

std::vector<double> mesh_areaquad(const rt::Matrix& faces, const std::vector<double>& X,
                                  const std::vector<double>& Y) {
  std::vector<double> A(faces.rows);
  for (std::size_t f = 0; f < faces.rows; ++f) A[f] = quad_plan_area(faces, f, X, Y);
  return A;
}

std::vector<double> mesh_areafaces(const rt::Matrix& faces, const std::vector<double>& X,
                                   const std::vector<double>& Y) {
  // Must come first, since the loop below reads a fourth column.
  if (faces.cols < 4) return mesh_areatri(faces, X, Y);
  // A NaN 4th entry (the mixed-list triangle marker) is read as a triangle too: NaN is no
  // vertex number, and the plan area of its three corners is the only sound answer.
  std::vector<double> A(faces.rows, 0.0);
  for (std::size_t f = 0; f < faces.rows; ++f) {
    const double q = faces(f, 3);
    // The row (1, 2, 3, 0) is measured as a triangle. A clockwise quadrilateral counts negative
    // while triangles never do, so a sum over a mixed list can partly cancel.
    A[f] =
        (q != 0 && !std::isnan(q)) ? quad_plan_area(faces, f, X, Y) : tri_plan_area(faces, f, X, Y);
  }
  return A;
}

std::vector<double> mesh_areafaces(const rt::Matrix& faces, const rt::Matrix& vertices) {
  return mesh_areafaces(faces, vertices.col(0), vertices.col(1));
}

}  // namespace gn
