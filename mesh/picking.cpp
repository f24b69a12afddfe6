/*
 * Finds the face or vertex of a mesh under a pick line, and the points where a line meets a
 * sphere. For a pick, the vertices are moved into a frame whose third axis is the line, so
 * piercing a face becomes a plane test of the origin by mesh_xietatri2d. pick_face keeps the
 * frontmost hit and node_of turns its weights into a vertex and a point. mesh_facenodeselect
 * reaches this pair directly or through the module function, and maps rows of a face subset back
 * to the caller's numbers.
 */
#include "mesh/picking.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "mesh/meshmodules.hpp"
#include "platform/runtime/errors.hpp"

namespace gn {

namespace {

struct Hit {
  std::size_t face;  // 0-based row of the faces searched
  // Weights of the second and third corner of the triangle hit; the first corner has 1 - xi - eta.
  double xi, eta;
  bool second;  // the quadrangle's triangle 1 3 4
};

using Vec3 = std::array<double, 3>;

Vec3 sub(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const Vec3& a) {
  return std::sqrt(dot(a, a));
}
Vec3 scaled(const Vec3& a, double s) {
  return {a[0] * s, a[1] * s, a[2] * s};
}

// The face nearest the viewer among those the pick line pierces.
std::optional<Hit> pick_face(double inormal, const rt::Matrix& currentpoint,
                             const rt::Matrix& vertices, const rt::Matrix& faces,
                             const rt::Matrix& normals) {
  if (currentpoint.rows < 2 || currentpoint.cols < 3 || faces.cols < 3) return std::nullopt;
  const Vec3 P0{currentpoint(0, 0), currentpoint(0, 1), currentpoint(0, 2)};
  const Vec3 P1{currentpoint(1, 0), currentpoint(1, 1), currentpoint(1, 2)};
  // Points from the back end of the line to the front, so a larger third coordinate is nearer the
  // viewer. Two equal ends give NaN here, and then no face is hit.
  const Vec3 ez = scaled(sub(P0, P1), 1 / norm(sub(P0, P1)));
  Vec3 ex{-ez[1], ez[0], 0};
  // The horizontal choice shrinks to nothing as the line nears the vertical. Below 0.5, that is
  // within 30 degrees of it, the perpendicular in the xz plane is used, whose length is then at
  // least 0.86.
  if (norm(ex) < 0.5) ex = {-ez[2], 0, ez[0]};
  ex = scaled(ex, 1 / norm(ex));
  const Vec3 ey = cross(ez, ex);

  const std::size_t nv = vertices.rows, nf = faces.rows;
  std::vector<Vec3> frame(nv);
  for (std::size_t v = 0; v < nv; ++v) {
    const Vec3 d = sub({vertices(v, 0), vertices(v, 1), vertices(v, 2)}, P0);
    frame[v] = {dot(ex, d), dot(ey, d), dot(ez, d)};
  }
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  auto corner = [&](double n) -> Vec3 {
    // A number outside the vertex list, or NaN, gives a NaN corner. mesh_xietatri2d rejects
    // triangles with such a corner, so node_of can index the corners of a hit without checking.
    return n >= 1 && n <= double(nv) ? frame[static_cast<std::size_t>(n) - 1] : Vec3{nan, nan, nan};
  };
  // Corner numbers of each face; a triangle repeats corner 1 as corner 4.
  auto corners = [&](std::size_t f) {
    std::array<double, 4> c{faces(f, 0), faces(f, 1), faces(f, 2), faces(f, 0)};
    // NaN in the last column marks a triangle in a table wide enough for quadrangles.
    const bool quad = faces.cols > 3 && !std::isnan(faces(f, faces.cols - 1));
    if (quad) c[3] = faces(f, 3);
    return std::pair{c, quad};
  };

  std::optional<Hit> best;
  double bestDepth = -std::numeric_limits<double>::infinity();
  const Vec3 view = ez;
  for (std::size_t f = 0; f < nf; ++f) {
    const auto [c, quad] = corners(f);
    double xmin = std::numeric_limits<double>::infinity(), xmax = -xmin, ymin = xmin, ymax = -xmin;
    for (double n : c) {
      const Vec3 p = corner(n);
      xmin = std::min(xmin, p[0]);
      xmax = std::max(xmax, p[0]);
      ymin = std::min(ymin, p[1]);
      ymax = std::max(ymax, p[1]);
    }
    // Cheap rejection before the exact test: the line is at (0, 0) in this frame, so the face's
    // bounding box must contain that point.
    if (!(xmin <= 0 && 0 <= xmax && ymin <= 0 && 0 <= ymax)) continue;
    if (inormal != 0) {
      const Vec3 nrm{normals(f, 0), normals(f, 1), normals(f, 2)};
      // Keeps only faces turned towards the viewer; one seen edge-on gives 0 and is skipped. The
      // normals are not read when inormal is 0.
      if (!(dot(nrm, view) > 0)) continue;
    }
    auto tryTriangle = [&](double a, double b, double d, bool second) {
      const Vec3 pa = corner(a), pb = corner(b), pd = corner(d);
      const auto le = mesh_xietatri2d(0, 0, {pa[0], pb[0], pd[0]}, {pa[1], pb[1], pd[1]}, 1e-4);
      if (!le) return;
      // The weights found in the plane also interpolate the depth. With the front end at z = 10
      // looking straight down, faces at z = 6 and z = 1 have depths -4 and -9, and the first wins.
      // On a tie the earlier face stays.
      const double depth = pa[2] + le->xi * (pb[2] - pa[2]) + le->eta * (pd[2] - pa[2]);
      if (depth > bestDepth) {
        bestDepth = depth;
        best = Hit{f, le->xi, le->eta, second};
      }
    };
    tryTriangle(c[0], c[1], c[2], false);
    if (quad) tryTriangle(c[0], c[2], c[3], true);
  }
  return best;
}

// The vertex picked and the hit point of a hit.
std::pair<double, Vec3> node_of(const Hit& h, const rt::Matrix& vertices, const rt::Matrix& faces) {
  // Must follow the corner order of the tryTriangle calls, or the weights would go to the wrong
  // vertices.
  const double c1 = faces(h.face, 0);
  const double c2 = h.second ? faces(h.face, 2) : faces(h.face, 1);
  const double c3 = h.second ? faces(h.face, 3) : faces(h.face, 2);
  const double phi[3] = {1 - h.xi - h.eta, h.xi, h.eta};
  Vec3 p{0, 0, 0};
  const double cs[3] = {c1, c2, c3};
  for (int k = 0; k < 3; ++k) {
    const std::size_t v = static_cast<std::size_t>(cs[k]) - 1;
    for (std::size_t a = 0; a < 3; ++a) p[a] += phi[k] * vertices(v, a);
  }
  // Corners 2 and 3 need a weight above one half; otherwise corner 1 is taken. Weights 0.4, 0.3,
  // 0.3 give corner 1.
  const double node = h.xi > 0.5 ? c2 : (h.eta > 0.5 ? c3 : c1);
  return {node, p};
}

}  // namespace

std::vector<double> mex_mesh_face_node_select(double inormal, const rt::Matrix& currentpoint,
                                              const rt::Matrix& vertices, const rt::Matrix& faces,
                                              const rt::Matrix& normals) {
  const auto hit = pick_face(inormal, currentpoint, vertices, faces, normals);
  if (!hit) return {0, 0, 0, 0, 0};
  const auto [node, p] = node_of(*hit, vertices, faces);
  return {double(hit->face + 1), node, p[0], p[1], p[2]};
}

// The type is compared without regard to case, and anything but "node" asks for a face. An empty
// indatt searches all faces. A miss leaves indice unset. Rely on Pp only for "node": the direct
// route does not fill it for a face.
Pick mesh_facenodeselect(const std::string& type, const rt::Matrix& currentpoint,
                         const rt::Matrix& vertices, const rt::Matrix& faces,
                         const rt::Matrix& normals, const std::vector<double>& indatt,
                         double inormal, bool avoidMexFunctions) {
  Pick out;
  std::string t = type;
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char ch) { return std::tolower(ch); });
  const bool node = t == "node";
  rt::Matrix subFaces = faces, subNormals = normals;
  if (!indatt.empty()) {
    std::vector<std::size_t> rows;
    for (double f : indatt) {
      // The negated range test also refuses NaN. The normals are checked too because the same rows
      // are taken from both tables.
      if (!(f >= 1 && f <= double(faces.rows)) || f > double(normals.rows))
        throw rt::RuntimeError("mesh_facenodeselect: a face number of the subset does not exist");
      rows.push_back(static_cast<std::size_t>(f) - 1);
    }
    subFaces = faces.rows_of(rows);
    subNormals = normals.rows_of(rows);
  }
  auto mapFace = [&](double row) {
    // With indatt {3, 7, 9}, row 2 of the subset is face 7. Vertex numbers need no mapping, as the
    // vertex table is never cut down.
    return indatt.empty() ? row : indatt[static_cast<std::size_t>(row) - 1];
  };
  if (!avoidMexFunctions) {
    const std::vector<double> zut =
        mex_mesh_face_node_select(inormal, currentpoint, vertices, subFaces, subNormals);
    if (zut[0] == 0) return out;
    out.Pp = {zut[2], zut[3], zut[4]};
    out.indice = node ? zut[1] : mapFace(zut[0]);
    return out;
  }
  const auto hit = pick_face(inormal, currentpoint, vertices, subFaces, subNormals);
  if (!hit) return out;
  if (!node) {
    out.indice = mapFace(double(hit->face + 1));
    return out;
  }
  const auto [v, p] = node_of(*hit, vertices, subFaces);
  out.indice = v;
  out.Pp = {p[0], p[1], p[2]};
  return out;
}

std::optional<XiEta> mesh_xietatri2d(double xp, double yp, const std::array<double, 3>& xtr,
                                     const std::array<double, 3>& ytr, double tolxe) {
  constexpr double told = 1e-6;
  const double x21 = xtr[1] - xtr[0], x31 = xtr[2] - xtr[0];
  const double y21 = ytr[1] - ytr[0], y31 = ytr[2] - ytr[0];
  const double deter = x21 * y31 - x31 * y21;
  // deter is twice the signed area, so either winding is accepted while slivers and faces seen
  // edge-on are dropped. A NaN corner fails the comparison and leaves here too.
  if (!(std::fabs(deter) >= told)) return std::nullopt;
  const double dx = xp - xtr[0], dy = yp - ytr[0];
  // Cramer's rule for p = p1 + t (p2 - p1) + u (p3 - p1). For (0,0), (2,0), (0,2) and the point
  // (0.5, 1), deter is 4, t = 1 / 4 and u = 2 / 4.
  const double t = (dx * y31 - dy * x31) / deter;
  if (t < -tolxe || t > 1 + tolxe) return std::nullopt;
  const double u = (dy * x21 - dx * y21) / deter;
  if (u < -tolxe || u > 1 + tolxe || t + u > 1 + tolxe) return std::nullopt;
  // NaN makes the range tests above false, so it would otherwise pass as a hit.
  if (std::isnan(t) || std::isnan(u)) return std::nullopt;
  return XiEta{t, u};
}

// Returns no, one or two points, with tdr their position along the line: 0 at P1, 1 at P2. The
// line is not limited to the segment, so values outside 0 to 1 occur.
LineSphere intersectiondroitesphere(const std::array<double, 3>& P1,
                                    const std::array<double, 3>& P2,
                                    const std::array<double, 3>& Ps, double Rs) {
  LineSphere out;
  const double epsi = 1e-6 * Rs;
  const Vec3 d = sub(P2, P1), s = sub(Ps, P1);
  const double L12 = norm(d), L1s = norm(s);
  if (L12 < epsi) return out;
  std::vector<double> ts;
  // Distance of the centre from the line.
  const Vec3 c = cross(d, s);
  // The line passes through the centre, where the cross product is too small to give a direction.
  // The centre's own position along the line is used instead, negative when it lies behind P1.
  if (norm(c) / L12 < epsi) {
    double tc = L1s / L12;
    if (dot(s, d) < 0) tc = -tc;
    ts = {tc - Rs / L12, tc + Rs / L12};
  } else {
    const Vec3 nor = scaled(c, 1 / norm(c));
    Vec3 vv = cross(nor, d);
    vv = scaled(vv, 1 / norm(vv));
    // Signed distance between the line and the centre, measured along the unit vector
    // perpendicular to the line in their common plane.
    const double u = dot(vv, sub(P1, Ps));
    if (std::fabs(u) > Rs + epsi) return out;
    // Tangent within the tolerance: one point, the foot of the perpendicular. Taking this case
    // first also keeps the square root below from a negative argument when u slightly exceeds Rs.
    if (std::fabs(std::fabs(u) - Rs) < epsi) {
      ts = {dot(d, s) / (L12 * L12)};
    } else {
      // Half the chord: a radius of 5 at distance 3 gives 4. If the foot is 10 from P1 and L12 is
      // 20, the positions are 0.3 and 0.7, the smaller first.
      const double dd = std::sqrt(Rs * Rs - u * u);
      const double tm = dot(d, s) / L12;
      ts = {(tm - dd) / L12, (tm + dd) / L12};
    }
  }
  for (double t : ts) {
    out.xi.push_back(P1[0] + t * d[0]);
    out.yi.push_back(P1[1] + t * d[1]);
    out.zi.push_back(P1[2] + t * d[2]);
    out.tdr.push_back(t);
  }
  return out;
}

LineSphere intersectiondroitesphere(double x1, double y1, double z1, double x2, double y2,
                                    double z2, double xs, double ys, double zs, double Rs) {
  return intersectiondroitesphere({x1, y1, z1}, {x2, y2, z2}, {xs, ys, zs}, Rs);
}

}  // namespace gn
