/*
 * Cuts the triangles of a mesh, seen from a view point, to the band of declinations within 23.5
 * degrees of the equator and gives the kept points chart coordinates. isolineshape checks the
 * input and fixes the table sizes, so buffers passed in must be sized from the same input. A first
 * pass turns the vertices to equatorial axes and cuts each face with clipface, which gets its new
 * corners from crossing. A second pass converts the points in place, since cutting needs them in
 * straight coordinates. Tables are stored column by column and hold numbers counted from 1.
 */
#include "plugins/isoline/isolineprojection.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace gn {

namespace {

using Point = std::array<double, 3>;

const double pi = 2 * std::acos(0.0);
constexpr double dmax = 0.41015237421866746;  // 23.5 degrees

// -1 below the band, 0 inside, +1 above.
int side(double d) {
  return d < -dmax ? -1 : d > dmax ? 1 : 0;
}

double declinationof(const Point& p) {
  return std::asin(p[2] / std::hypot(p[0], p[1], p[2]));
}

Point along(const Point& a, const Point& b, double t) {
  return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
}

// Where the edge a -> b meets the cone of declination s * 23.5 degrees.
Point crossing(const Point& a, const Point& b, int s) {
  // Points on the cone satisfy w^2 = T (u^2 + v^2). Put along the edge this is qa t^2 + 2 qb t +
  // qc = 0, with qb half the linear term. From (1, 0, 0) to (1, 0, 1), qa = 1, qb = 0 and qc = -T,
  // so t = tan(23.5 degrees), about 0.435.
  const double T = std::tan(dmax) * std::tan(dmax);
  const double du = b[0] - a[0], dv = b[1] - a[1], dw = b[2] - a[2];
  const double qa = dw * dw - T * (du * du + dv * dv);
  const double qb = dw * a[2] - T * (du * a[0] + dv * a[1]);
  const double qc = a[2] * a[2] - T * (a[0] * a[0] + a[1] * a[1]);
  auto accepted = [&](double t, bool signtest) {
    // Written so that NaN, the result of a negative value under the root, is refused too. The sign
    // test drops roots on the mirror cone, which the squared equation also contains.
    if (!(t >= 0 && t <= 1)) return false;
    if (!signtest) return true;
    const double w = a[2] + t * dw;
    return s > 0 ? w > 0 : w < 0;
  };
  if (std::fabs(qa) >= 1e-6) {
    const double sq = std::sqrt(qb * qb - qa * qc);
    const double tp = (-qb + sq) / qa, tm = (-qb - sq) / qa;
    if (accepted(tp, true)) return along(a, b, tp);
    if (accepted(tm, true)) return along(a, b, tm);
  } else if (std::fabs(qb) >= 1e-6) {
    // With qa near zero the equation is linear and has this single root.
    const double t = -qc / (2 * qb);
    if (accepted(t, false)) return along(a, b, t);
  }
  // A grazing edge whose roots rounding lost: the ends lie on both sides of the limit, so
  // bisection on the declination finds the crossing.
  const double limit = s * dmax;
  // The point at lo stays on a's side of the limit and the point at hi on b's side.
  const bool abeyond = s > 0 ? declinationof(a) > limit : declinationof(a) < limit;
  double lo = 0, hi = 1;
  // Sixty halvings narrow the interval to 2^-60, finer than doubles near 1 can tell apart.
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    const double d = declinationof(along(a, b, mid));
    const bool beyond = s > 0 ? d > limit : d < limit;
    (beyond == abeyond ? lo : hi) = mid;
  }
  return along(a, b, 0.5 * (lo + hi));
}

// The part of the face P inside the band, as 0, 3, 4 or 5 points in the orders of the
// triangle patterns (Q1 Q2 Q3), (Q1 Q3 Q4), (Q3 Q5 Q4).
int clipface(const Point (&P)[3], const int (&c)[3], Point (&Q)[5]) {
  // Corner numbers wrap around, so k + 2 is the corner before k.
  auto at = [&](int k) -> const Point& { return P[k % 3]; };
  auto cls = [&](int k) { return c[k % 3]; };
  int nin = 0, inside = -1;
  for (int k = 0; k < 3; ++k)
    if (c[k] == 0) {
      ++nin;
      inside = k;
    }
  if (nin == 3) {
    Q[0] = P[0];
    Q[1] = P[1];
    Q[2] = P[2];
    return 3;
  }
  if (nin == 2) {
    int k = 0;
    while (c[k] == 0) ++k;
    const int s = c[k];
    // Both orders give the same two triangles, split from the crossing on k -> k + 1 to corner k +
    // 2. Only the numbering of points and triangles differs.
    if (k == 0 && s < 0) {
      Q[0] = P[2];
      Q[1] = crossing(P[2], P[0], s);
      Q[2] = crossing(P[0], P[1], s);
      Q[3] = P[1];
    } else {
      Q[0] = crossing(at(k), at(k + 1), s);
      Q[1] = at(k + 1);
      Q[2] = at(k + 2);
      Q[3] = crossing(at(k + 2), at(k), s);
    }
    return 4;
  }
  if (nin == 1) {
    const int k = inside, s1 = cls(k + 1), s2 = cls(k + 2);
    // With both other corners beyond the same limit a small triangle is left at corner k.
    // Otherwise the edge between them crosses both limits and the outline is Q5 Q4 Q1 Q2 Q3.
    if (s1 == s2) {
      Q[0] = crossing(at(k + 2), at(k), s1);
      Q[1] = at(k);
      Q[2] = crossing(at(k), at(k + 1), s1);
      return 3;
    }
    Q[4] = at(k);
    Q[3] = crossing(at(k), at(k + 1), s1);
    Q[0] = crossing(at(k + 1), at(k + 2), s1);
    Q[1] = crossing(at(k + 1), at(k + 2), s2);
    Q[2] = crossing(at(k + 2), at(k), s2);
    return 5;
  }
  // No corner inside: the lone corner beyond one limit, the two others beyond the other.
  int k = 0;
  while (k < 3 && !(cls(k) != cls(k + 1) && cls(k) != cls(k + 2))) ++k;
  // All three corners lie beyond the same limit, so nothing is kept.
  if (k == 3) return 0;
  const int s1 = cls(k), s2 = cls(k + 1);
  Q[0] = crossing(at(k), at(k + 1), s1);
  Q[1] = crossing(at(k), at(k + 1), s2);
  Q[2] = crossing(at(k + 2), at(k), s2);
  Q[3] = crossing(at(k + 2), at(k), s1);
  return 4;
}

void putnumber(std::string& line, double x) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  line += ' ';
  line.append(buf, r.ptr);
}

// unique_ptr calls this only for a non-null pointer, so a file that failed to open is not closed.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// One face with n = 2 gives rows1 = 5, four triangles and the row of counts, and rows2 = 6. A
// fractional n is cut to its whole part.
IsolineShape isolineshape(const IsolineInput& in) {
  if (!std::isfinite(in.n) || std::trunc(in.n) < 1)
    throw IsolineError("n (input 4) must be a whole number of at least 1.");
  if (in.nf > 0 && in.faceCols != 3)
    throw IsolineError("The face table (input 5) must have three columns.");
  if (in.ny < in.nv || in.nz < in.nv)
    throw IsolineError("Y and Z (inputs 7 and 8) must hold as many values as X (input 6).");
  // Reads three full columns, so the column count has to be checked first. The negated test
  // refuses NaN as well, and the later conversion to an index relies on it.
  for (std::size_t i = 0; i < 3 * in.nf; ++i) {
    const double k = std::trunc(in.faces[i]);
    if (!(k >= 1 && k <= static_cast<double>(in.nv)))
      throw IsolineError(
          "Vertex numbers (input 5) must lie between 1 and the number of "
          "vertices.");
  }
  const double n = std::trunc(in.n), nf = static_cast<double>(in.nf);
  // Kept exact in doubles and far below any array size limit.
  if (nf * (n + 1) * (n + 2) / 2 > 9.0e15) throw IsolineError("n (input 4) is too large.");
  IsolineShape shape;
  shape.rows1 = static_cast<std::size_t>(nf * n * n) + 1;
  shape.rows2 = static_cast<std::size_t>(nf * (n + 1) * (n + 2) / 2);
  return shape;
}

// Writes only the rows it fills and the row of counts in out1, so the caller must zero the buffers
// beforehand. An empty trace path means no trace.
void isolineprojection(const IsolineInput& in, double* out1, double* out2, double* out3,
                       const std::filesystem::path& trace) {
  const IsolineShape shape = isolineshape(in);
  const std::size_t rows1 = shape.rows1, rows2 = shape.rows2;

  // Equatorial coordinates and declinations of the vertices.
  std::vector<Point> vr(in.nv);
  std::vector<double> delta(in.nv);
  const double theta = in.northAngle * pi / 180, phi = in.latitude * pi / 180;
  const double ct = std::cos(theta), st = std::sin(theta), cp = std::cos(phi), sp = std::sin(phi);
  for (std::size_t i = 0; i < in.nv; ++i) {
    double x = in.X[i] - in.P0[0], y = in.Y[i] - in.P0[1];
    const double z = in.Z[i] - in.P0[2];
    if (theta != 0) {
      // y still needs the old x, so the new one waits in xr.
      const double xr = x * ct - y * st;
      y = x * st + y * ct;
      x = xr;
    }
    // The third coordinate points to the pole: a point straight up, with only z, gets the latitude
    // as its declination.
    const Point p{z * cp - y * sp, -x, y * cp + z * sp};
    double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // A vertex at the view point itself would give 0 / 0; with this floor its declination is 0.
    if (r < 1e-10) r = 1e-10;
    vr[i] = p;
    delta[i] = std::asin(p[2] / r);
  }

  std::size_t K = 0, M = 0;
  for (std::size_t f = 0; f < in.nf; ++f) {
    std::size_t id[3];
    for (std::size_t k = 0; k < 3; ++k)
      id[k] = static_cast<std::size_t>(std::trunc(in.faces[f + k * in.nf])) - 1;
    const double d1 = delta[id[0]], d2 = delta[id[1]], d3 = delta[id[2]];
    // A face that only touches a limit from outside is dropped as well.
    if (!(std::fmin(std::fmin(d1, d2), d3) < dmax && std::fmax(std::fmax(d1, d2), d3) > -dmax))
      continue;
    const Point P[3] = {vr[id[0]], vr[id[1]], vr[id[2]]};
    const int c[3] = {side(d1), side(d2), side(d3)};
    Point Q[5];
    const int npts = clipface(P, c, Q);
    if (npts == 0) continue;
    // A face yields at most 5 points and 3 triangles. For n of 2 or more each face brings room for
    // 6 and 4, so the error below can occur only with n = 1.
    const std::size_t ntri = npts == 3 ? 1 : npts == 4 ? 2 : 3;
    // The last row of output 1 holds the counts.
    if (K + static_cast<std::size_t>(npts) > rows2 || M + ntri > rows1 - 1)
      throw IsolineError("n (input 4) is too small for the clipped triangles.");
    for (int q = 0; q < npts; ++q)
      for (std::size_t col = 0; col < 3; ++col) out2[K + q + col * rows2] = Q[q][col];
    // Corner numbers within Q, counted from 1; adding K makes them rows of out2. With K = 3 the
    // first triangle is 4 5 6.
    static constexpr int pattern[3][3] = {{1, 2, 3}, {1, 3, 4}, {3, 5, 4}};
    for (std::size_t t = 0; t < ntri; ++t) {
      for (std::size_t col = 0; col < 3; ++col)
        out1[M + t + col * rows1] = static_cast<double>(K + pattern[t][col]);
      out3[M + t] = static_cast<double>(f + 1);
    }
    K += static_cast<std::size_t>(npts);
    M += ntri;
  }
  out1[rows1 - 1] = static_cast<double>(M);
  out1[rows1 - 1 + rows1] = static_cast<double>(K);
  out1[rows1 - 1 + 2 * rows1] = 0;

  // Opened and closed within this call: nothing stays open between calls.
  std::unique_ptr<std::FILE, FileCloser> file;
  // If the file cannot be opened the pointer stays null and the tables are still completed,
  // without a trace.
  if (!trace.empty()) file.reset(std::fopen(trace.c_str(), "a"));
  std::string line;
  for (std::size_t i = 0; i < K; ++i) {
    const double u = out2[i], v = out2[i + rows2], w = out2[i + 2 * rows2];
    const double r = std::sqrt(u * u + v * v + w * w);
    double q = std::asin(w / r) * 180 / pi / 23.5;
    // Rounding can put a point on the limit slightly past 1, where asin would give NaN.
    if (q > 1) q = 1;
    if (q < -1) q = -1;
    // The angle from -pi to pi maps to 0 to 24: the second axis gives 12, the first 18.
    out2[i] = 12 + 12 * std::atan2(u, v) / pi;
    // q from -1 to 1 maps to 182.5 to 365, with 273.75 on the equator.
    out2[i + rows2] = 273.75 + 365 * std::asin(q) / (2 * pi);
    out2[i + 2 * rows2] = 1 - r;
    if (file) {
      line = " aa";
      putnumber(line, r);
      line += "\n xx";
      putnumber(line, u / r);
      putnumber(line, v / r);
      putnumber(line, w / r);
      line += '\n';
      std::fputs(line.c_str(), file.get());
    }
  }
}

IsolineOutputs isolineprojection(const IsolineInput& in, const std::filesystem::path& trace) {
  IsolineOutputs out;
  out.shape = isolineshape(in);
  // Zeroed because the call below leaves unused rows untouched.
  out.out1.assign(3 * out.shape.rows1, 0.0);
  out.out2.assign(3 * out.shape.rows2, 0.0);
  out.out3.assign(out.shape.rows1, 0.0);
  isolineprojection(in, out.out1.data(), out.out2.data(), out.out3.data(), trace);
  return out;
}

}  // namespace gn
