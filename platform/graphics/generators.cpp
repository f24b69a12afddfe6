/*
 * Builds coordinate grids for sample shapes and prepares surface data for drawing. sphere,
 * cylinder and peaks return x, y and z matrices of equal size, in which neighbouring entries are
 * neighbouring points of the surface. The shorter surf overloads fill in what the caller left out
 * and end in the last one, which brings x and y to the shape of z through expand.
 */
#include "platform/graphics/generators.hpp"

#include <cmath>
#include <numbers>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/num.hpp"

namespace hg {
namespace {

constexpr double kPi = std::numbers::pi;

// Row and column both count, so expand looks only at a vector's length, not its orientation.
bool is_vector(const rt::Matrix& m) {
  return m.rows == 1 || m.cols == 1;
}

// A coordinate of a surface as a grid of rows x cols: a grid of that size as given, or a
// vector spread along rows (along_rows: one value per column) or along columns.
rt::Matrix expand(const rt::Matrix& v, std::size_t rows, std::size_t cols, bool along_rows) {
  if (v.rows == rows && v.cols == cols) return v;
  // For a z of 2 x 3, x = [1 2 3] gives two rows of 1 2 3, while y = [10 20] gives one row of 10s
  // and one of 20s.
  const std::size_t need = along_rows ? cols : rows;
  if (!is_vector(v) || v.numel() != need) throw rt::RuntimeError("Data dimensions must agree.");
  rt::Matrix g(rows, cols);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c) g(r, c) = v[along_rows ? c : r];
  return g;
}

}  // namespace

// Rows run from the south pole to the north and columns once around. With n = 4, phi takes the
// values -90, -45, 0, 45 and 90 degrees.
Grid sphere(std::size_t n) {
  if (n == 0) throw rt::RuntimeError("sphere: the number of facets must be at least 1.");
  Grid g{rt::Matrix(n + 1, n + 1), rt::Matrix(n + 1, n + 1), rt::Matrix(n + 1, n + 1)};
  const double dn = static_cast<double>(n);
  for (std::size_t i = 0; i <= n; ++i) {
    const double phi = (2.0 * static_cast<double>(i) - dn) / dn * kPi / 2;
    // Exact zeros at the poles and on the seam keep the grid closed.
    const double cosphi = (i == 0 || i == n) ? 0.0 : std::cos(phi);
    const double sinphi = std::sin(phi);
    for (std::size_t j = 0; j <= n; ++j) {
      const double theta = (2.0 * static_cast<double>(j) - dn) / dn * kPi;
      // sin(pi) in floating point is a tiny non-zero number, so the first and last columns would
      // differ slightly in y.
      const double sintheta = (j == 0 || j == n) ? 0.0 : std::sin(theta);
      g.x(i, j) = cosphi * std::cos(theta);
      g.y(i, j) = cosphi * sintheta;
      g.z(i, j) = sinphi;
    }
  }
  return g;
}

Grid cylinder(const std::vector<double>& r, std::size_t n) {
  if (n == 0) throw rt::RuntimeError("cylinder: the number of facets must be at least 1.");
  if (r.empty()) throw rt::RuntimeError("cylinder: the radius profile is empty.");
  // A single radius becomes two equal rings, which also keeps m - 1 from being zero in the height
  // below.
  const std::vector<double> prof = r.size() == 1 ? std::vector<double>{r[0], r[0]} : r;
  const std::size_t m = prof.size();
  Grid g{rt::Matrix(m, n + 1), rt::Matrix(m, n + 1), rt::Matrix(m, n + 1)};
  for (std::size_t j = 0; j <= n; ++j) {
    const double theta = static_cast<double>(j) / static_cast<double>(n) * 2 * kPi;
    const double sintheta = j == n ? 0.0 : std::sin(theta);
    for (std::size_t i = 0; i < m; ++i) {
      g.x(i, j) = prof[i] * std::cos(theta);
      g.y(i, j) = prof[i] * sintheta;
      // Heights are evenly spaced from 0 to 1: three radii lie at 0, 0.5 and 1.
      g.z(i, j) = static_cast<double>(i) / static_cast<double>(m - 1);
    }
  }
  return g;
}

// At (0, 0) the middle term vanishes and the rest is (3 - 1/3) / e, about 0.98.
double peaks(double x, double y) {
  return 3 * (1 - x) * (1 - x) * std::exp(-x * x - (y + 1) * (y + 1)) -
         10 * (x / 5 - x * x * x - std::pow(y, 5)) * std::exp(-x * x - y * y) -
         1.0 / 3 * std::exp(-(x + 1) * (x + 1) - y * y);
}

Grid peaks(std::size_t n) {
  const std::vector<double> v = rt::num::linspace(-3.0, 3.0, n);
  Grid g;
  rt::num::meshgrid(v, v, g.x, g.y);
  g.z = rt::Matrix(n, n);
  // All three matrices are n x n, so one linear index addresses the same point in each.
  for (std::size_t i = 0; i < g.z.numel(); ++i) g.z[i] = peaks(g.x[i], g.y[i]);
  return g;
}

// Without coordinates, columns and rows are numbered from 1: a 2 x 3 z gets x = 1 2 3 and y = 1 2.
SurfaceData surf(const rt::Matrix& z) {
  std::vector<double> cols(z.cols), rows(z.rows);
  for (std::size_t c = 0; c < z.cols; ++c) cols[c] = static_cast<double>(c + 1);
  for (std::size_t r = 0; r < z.rows; ++r) rows[r] = static_cast<double>(r + 1);
  return surf(rt::Matrix::row(cols), rt::Matrix::column(rows), z);
}

SurfaceData surf(const rt::Matrix& x, const rt::Matrix& y, const rt::Matrix& z) {
  return surf(x, y, z, z);
}

// z sets the shape. x may be one value per column and y one per row, and a mismatch throws from
// expand.
SurfaceData surf(const rt::Matrix& x, const rt::Matrix& y, const rt::Matrix& z,
                 const rt::Matrix& c) {
  return {expand(x, z.rows, z.cols, true), expand(y, z.rows, z.cols, false), z, c};
}

}  // namespace hg
