/*
 * Carries points along one direction onto a horizontal plane and builds the wall between edges and
 * their projection. castshadow and solidshadow size zeroed tables from the point and edge counts,
 * then pass raw pointers to castinto, solidvertices and solidfaces, which fill them column after
 * column without bounds checks. Both vertex writers go through project.
 */
#include "mesh/shadowcast.hpp"

#include <algorithm>

namespace gn {

namespace {

rt::Value asdouble(const rt::Value& v) {
  return v.is_double() ? v : rt::Value::array(v.dims(), v.to_doubles());
}

// Writes the x and y where the rays through the points meet z = h.
void project(const Points& p, const std::array<double, 3>& d, double h, double* x, double* y) {
  // Shift in x and y per unit of height. With d = (1, 0, 2), h = 0 and a point at z = 4, t is -4
  // and x moves by -2.
  const double kx = d[0] / d[2], ky = d[1] / d[2];
  for (std::size_t i = 0; i < p.n; ++i) {
    const double t = h - p.z[i];
    x[i] = p.x[i] + t * kx;
    y[i] = p.y[i] + t * ky;
  }
}

}  // namespace

void castinto(const Points& p, const std::array<double, 3>& d, double h, double level,
              double* out) {
  const std::size_t n = p.n;
  project(p, d, h, out, out + n);
  std::fill(out + 2 * n, out + 3 * n, level);
}

std::size_t edgecount(const rt::Value& edges) { return edges.cols() >= 2 ? edges.rows() : 0; }

void solidvertices(const Points& p, const std::array<double, 3>& d, double* v) {
  const std::size_t n = p.n;
  std::copy(p.x, p.x + n, v);
  std::copy(p.y, p.y + n, v + 2 * n);
  std::copy(p.z, p.z + n, v + 4 * n);
  // The shadows fill the lower half of the x and y columns, so vertex i pairs with row n + i,
  // which solidfaces relies on when it adds N.
  project(p, d, 0, v + n, v + 3 * n);
  std::fill(v + 5 * n, v + 6 * n, 0.0);
}

void solidfaces(std::size_t n, const rt::Value& edges, double* f) {
  const std::size_t ne = edgecount(edges), rows = 2 * ne;
  const double* a = edges.data();
  const double* b = a + edges.rows();
  const double N = static_cast<double>(n);
  for (std::size_t e = 0; e < ne; ++e) {
    f[e] = a[e];
    f[e + rows] = N + a[e];
    f[e + 2 * rows] = N + b[e];
    f[ne + e] = a[e];
    f[ne + e + rows] = N + b[e];
    f[ne + e + 2 * rows] = b[e];
  }
}

Points points(const std::vector<double>& X, const std::vector<double>& Y,
              const std::vector<double>& Z) {
  const std::size_t n = std::min({X.size(), Y.size(), Z.size()});
  return n == 0 ? Points{} : Points{X.data(), Y.data(), Z.data(), n};
}


rt::Value castshadow(const Points& p, const std::array<double, 3>& d, double h, double level) {
  rt::Value out = rt::Value::zeros({p.n, 3});
  castinto(p, d, h, level, out.mutable_data());
  return out;
}

SolidShadow solidshadow(const Points& p, const std::array<double, 3>& d, const rt::Value& edges) {
  const std::size_t ne = edgecount(edges);
  SolidShadow s{rt::Value::zeros({2 * p.n, 3}), ne == 0 ? rt::Value() : rt::Value::zeros({2 * ne, 3})};
  solidvertices(p, d, s.vertices.mutable_data());
  // solidfaces reads raw doubles, so a table of another type is converted first; the temporary
  // lives until the call ends.
  if (ne > 0) solidfaces(p.n, asdouble(edges), s.faces.mutable_data());
  return s;
}

}  // namespace gn
