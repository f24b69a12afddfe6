/*
 * Builds a triangular mesh of the reference triangle, spaces points along a 3D segment by viewing
 * angle, and places a label just past one end of a polyline. The three routines share no state,
 * can be called in any order and return their results by value. The small vector functions serve
 * the spacing routine, which works from the side lengths and corner angles of the triangle formed
 * by the viewer and the segment.
 */
#include "solar/chartsubdivision.hpp"

#include <algorithm>
#include <cmath>

#include "platform/runtime/errors.hpp"

namespace gn {
namespace {

double dot(const Point3& a, const Point3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Point3 minus(const Point3& a, const Point3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double norm(const Point3& a) {
  return std::sqrt(dot(a, a));
}
// Rounding can push the cosine of nearly parallel vectors just past 1, where acos gives NaN; the
// clamp yields 0 or pi instead.
double acos_clamped(double c) {
  return std::acos(std::clamp(c, -1.0, 1.0));
}

}  // namespace

TriangleSubdivision maillestriangle(int nr) {
  TriangleSubdivision s;
  if (nr <= 0) {
    s.tri = rt::Matrix({{1, 2, 3}});
    s.xi = {0, 1, 0};
    s.eta = {0, 0, 1};
    return s;
  }
  const int N = nr + 1, M = N + 1;
  // Full square grid, then the part beyond the hypotenuse is dropped; k/N + (N-k)/N never
  // exceeds 1, so every hypotenuse node stays.
  std::vector<double> t(M);
  for (int k = 0; k < M; ++k) t[k] = static_cast<double>(k) / N;
  std::vector<int> newNumber(M * M + 1, 0);  // 1-based old -> new, 0 when removed
  int kept = 0;
  for (int i = 0; i < M; ++i)
    for (int j = 0; j < M; ++j)
      if (!(t[j] + t[i] > 1)) {
        newNumber[i * M + j + 1] = ++kept;
        s.xi.push_back(t[j]);
        s.eta.push_back(t[i]);
      }
  std::vector<std::array<int, 3>> tris;
  // Keeps a triangle only if its three corners survived, translated to the new numbers. With nr =
  // 1, (3, 6, 5) goes because old node 6 at (1, 0.5) was removed, while (4, 5, 7) becomes (4, 5,
  // 6).
  auto add = [&](int a, int b, int c) {
    if (newNumber[a] && newNumber[b] && newNumber[c])
      tris.push_back({newNumber[a], newNumber[b], newNumber[c]});
  };
  for (int i = 1; i <= N; ++i) {
    const int o = (i - 1) * M;
    // Cells are cut along the diagonal parallel to the hypotenuse, so no triangle straddles that
    // edge.
    for (int j = 1; j <= N; ++j) add(o + j, o + j + 1, o + j + M);
    for (int j = 1; j <= N; ++j) add(o + j + 1, o + j + 1 + M, o + j + M);
  }
  s.tri = rt::Matrix(tris.size(), 3);
  for (std::size_t r = 0; r < tris.size(); ++r)
    for (std::size_t c = 0; c < 3; ++c) s.tri(r, c) = tris[r][c];
  return s;
}

SegmentPoints repartitionangleconstant(const Point3& P0, const Point3& P1, const Point3& P2,
                                       int nr) {
  SegmentPoints r;
  if (nr <= 0) return r;
  const Point3 P10 = minus(P1, P0), P20 = minus(P2, P0), P12 = minus(P2, P1);
  const double L10 = norm(P10), L20 = norm(P20), L12 = norm(P12);
  // Corner angles at P0, P1 and P2; the minus in a1 reverses P10 so that both vectors leave P1.
  const double gamma = acos_clamped(dot(P10, P20) / (L10 * L20));
  const double a1 = acos_clamped(-dot(P12, P10) / (L10 * L12));
  const double a2 = acos_clamped(dot(P12, P20) / (L12 * L20));
  for (int k = 1; k <= nr; ++k) {
    double s;  // fraction of P1P2 from P1
    // As gamma tends to 0, a1 + a2 tends to pi and the denominator below vanishes, hence the even
    // spacing.
    if (gamma < 0.001) {
      s = static_cast<double>(k) / (nr + 1);
    } else {
      const double omega = k * gamma / (nr + 1), delta = gamma - omega;
      // With rho the distance from P0 to the point, L10 = rho cos(omega) + d cos(a1) and L20 = rho
      // cos(delta) + (L12 - d) cos(a2); eliminating rho gives d, the distance from P1.
      const double d =
          (L10 * std::cos(delta) - L20 * std::cos(omega) + L12 * std::cos(omega) * std::cos(a2)) /
          (std::cos(a1) * std::cos(delta) + std::cos(a2) * std::cos(omega));
      s = d / L12;
    }
    r.xr.push_back(P1[0] + s * P12[0]);
    r.yr.push_back(P1[1] + s * P12[1]);
    r.zr.push_back(P1[2] + s * P12[2]);
  }
  return r;
}

ChartPoint positiontexteheure(const std::vector<double>& xm, const std::vector<double>& ym,
                              double R, double alpha, double sigma) {
  const std::size_t n = std::min(xm.size(), ym.size());
  if (n < 2) throw rt::RuntimeError("positiontexteheure: an hour line needs two points.");
  // An infinite R or a zero sigma falls to the first point.
  const bool atLast = std::isfinite(R) && ((alpha <= 0 && sigma > 0) || (alpha > 0 && sigma < 0));
  double x, y, dx, dy;
  if (atLast) {
    x = xm[n - 1];
    y = ym[n - 1];
    dx = x - xm[n - 2];
    dy = y - ym[n - 2];
  } else {
    x = xm[0];
    y = ym[0];
    dx = x - xm[1];
    dy = y - ym[1];
  }
  const double len = std::sqrt(dx * dx + dy * dy);
  return {x + 0.03 * dx / len, y + 0.03 * dy / len};
}

}  // namespace gn
