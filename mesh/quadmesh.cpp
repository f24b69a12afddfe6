/*
 * Builds a structured grid over a convex quadrilateral and cuts face tables into triangles. The
 * grid builder first checks convexity, then that no corner is nearly straight, and only then maps
 * a regular (xi, eta) lattice onto the corners with one set of bilinear coefficients per
 * coordinate. Its four-column face table can go straight to the splitter, which also accepts
 * tables that mix in triangles.
 */
#include "mesh/quadmesh.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <utility>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/num.hpp"

namespace gn {

// Names are compared exactly. The angle limit amax lies just below pi, so a corner must bend
// measurably to pass.
double mesh_getparam(std::string_view s) {
  static const std::pair<std::string_view, double> table[] = {
      {"amax", std::numbers::pi * (1 - 1e-6)},
      {"tola", 1e-6},
      {"toll", 1e-6},
      {"tolo", 1e-4},
      {"tolci", 0.01},
      {"toldep", 1e-6},
      {"itermax", 50},
      {"tolc", 1e-6},
      {"toldet", 1e-6},
      {"tolxi", 1e-4},
      {"tolsur", 1e-4},
  };
  for (const auto& [name, value] : table)
    if (name == s) return value;
  throw rt::RuntimeError("unknown parameter " + std::string(s));
}

// The coefficients belong to 1, xi, eta and xi*eta. At xi = eta = 1 they add up to xp[2], and at
// xi = 1, eta = 0 to xp[1], so the corners are met in order.
std::array<double, 4> mesh_isoparametriccoefficientsquad(const std::vector<double>& xp) {
  return {xp[0], xp[1] - xp[0], xp[3] - xp[0], xp[0] - xp[1] + xp[2] - xp[3]};
}

// The angle at a vertex is taken between the directions to its two neighbours. It is unsigned and
// at most pi: a reflex corner of 270 degrees comes out as 90, so these angles alone cannot prove
// convexity.
std::vector<double> mesh_polygonangles(const std::vector<double>& xp,
                                       const std::vector<double>& yp) {
  const std::size_t n = xp.size();
  std::vector<double> alpha(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t p = (i + n - 1) % n, q = (i + 1) % n;
    const double ux = xp[p] - xp[i], uy = yp[p] - yp[i];
    const double vx = xp[q] - xp[i], vy = yp[q] - yp[i];
    // Rounding can push the quotient slightly past 1 or -1, where acos would give NaN; hence the
    // clamp below.
    double c = (ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy));
    // An undefined quotient (a side of length 0) counts as no angle at all.
    c = std::isnan(c) ? 1.0 : std::clamp(c, -1.0, 1.0);
    alpha[i] = std::acos(c);
  }
  return alpha;
}

bool mesh_isquadconvex(const std::vector<double>& xp, const std::vector<double>& yp) {
  const std::vector<std::size_t> k = rt::convhull(xp, yp);
  // The hull index list repeats its first point at the end, so four hull corners give five
  // entries.
  if (k.size() != 5) return false;
  std::vector<double> hx(4), hy(4);
  for (std::size_t i = 0; i < 4; ++i) hx[i] = xp[k[i] - 1], hy[i] = yp[k[i] - 1];
  // Four hull corners do not exclude a crossed order. For (0,0), (2,1), (2,0), (0,1) the hull has
  // area 2 but the polygon's signed parts cancel to 0.
  return std::fabs(rt::polyarea(hx, hy) - rt::polyarea(xp, yp)) < 1e-6;
}

QuadGrid mesh_quadu2(const std::vector<double>& xp, const std::vector<double>& yp, int ns1,
                     int ns2) {
  if (!mesh_isquadconvex(xp, yp)) throw rt::RuntimeError("polygon is not convex");
  const double amax = mesh_getparam("amax");
  for (double a : mesh_polygonangles(xp, yp))
    if (a > amax) throw rt::RuntimeError("points aligned");
  const auto a = mesh_isoparametriccoefficientsquad(xp);
  const auto b = mesh_isoparametriccoefficientsquad(yp);

  QuadGrid g;
  // Both counts must be at least 1, because they divide the lattice indices below.
  const auto n1 = static_cast<std::size_t>(ns1), n2 = static_cast<std::size_t>(ns2);
  const std::size_t nn = (n1 + 1) * (n2 + 1);
  g.X.resize(nn);
  g.Y.resize(nn);
  for (std::size_t j = 0; j <= n2; ++j) {
    const double eta = static_cast<double>(j) / static_cast<double>(n2);
    for (std::size_t i = 0; i <= n1; ++i) {
      const double xi = static_cast<double>(i) / static_cast<double>(n1);
      const std::size_t k = j * (n1 + 1) + i;
      g.X[k] = a[0] + a[1] * xi + a[2] * eta + a[3] * xi * eta;
      g.Y[k] = b[0] + b[1] * xi + b[2] * eta + b[3] * xi * eta;
    }
  }
  g.faces = rt::Matrix(n1 * n2, 4);
  for (std::size_t j = 0; j < n2; ++j)
    for (std::size_t i = 0; i < n1; ++i) {
      const std::size_t row = j * n1 + i;
      // p is the 1-based node at the cell's low xi, low eta corner. With n1 = 2, the second cell
      // of the first row has p = 2 and nodes 2, 3, 6, 5.
      const double p = static_cast<double>(j * (n1 + 1) + i + 1);
      const double n1d = static_cast<double>(n1);
      g.faces(row, 0) = p;
      g.faces(row, 1) = p + 1;
      g.faces(row, 2) = p + n1d + 2;
      g.faces(row, 3) = p + n1d + 1;
    }
  return g;
}

SplitQuads mesh_quad2tri(const rt::Matrix& faces) {
  SplitQuads out;
  const std::size_t nf = faces.rows;
  std::vector<std::size_t> tris, quads;
  for (std::size_t f = 0; f < nf; ++f)
    (faces.cols < 4 || std::isnan(faces(f, 3)) ? tris : quads).push_back(f);
  out.tri = rt::Matrix(tris.size() + 2 * quads.size(), 3);
  std::size_t t = 0;
  // The source row is stored together with the triangle, which keeps indi parallel to the rows of
  // tri.
  auto put = [&](std::size_t f, int c1, int c2, int c3) {
    out.tri(t, 0) = faces(f, c1);
    out.tri(t, 1) = faces(f, c2);
    out.tri(t, 2) = faces(f, c3);
    out.indi.push_back(static_cast<double>(f + 1));
    ++t;
  };
  for (std::size_t f : tris) put(f, 0, 1, 2);
  for (std::size_t f : quads) put(f, 0, 1, 2);
  // A separate pass puts the two halves of a quadrilateral quads.size() rows apart.
  for (std::size_t f : quads) put(f, 0, 2, 3);
  return out;
}

}  // namespace gn
