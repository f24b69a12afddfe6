// A uniform grid of cells over a rectangle of the plane, used to prune point/primitive
// pairs. Cell indices are clamped to the grid and never decrease with the coordinate, so a
// box that contains a point always covers that point's cell, wherever the point lies.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gn::tools {

class PlaneGrid {
 public:
  PlaneGrid() = default;
  // About `cells` cells (at least one) over [x0, x1] x [y0, y1], shaped to the rectangle, each
  // about `aspect` times as wide as it is high.
  static PlaneGrid over(double x0, double x1, double y0, double y1, std::size_t cells,
                        double aspect = 1);
  // The same over the extent of the given points (which must be finite).
  static PlaneGrid around(std::span<const double> x, std::span<const double> y, std::size_t cells);

  std::size_t nx() const { return nx_; }
  std::size_t ny() const { return ny_; }
  std::size_t size() const { return nx_ * ny_; }
  std::size_t col(double x) const { return index(x, x0_, inv_w_, nx_); }
  std::size_t row(double y) const { return index(y, y0_, inv_h_, ny_); }
  std::size_t cell(double x, double y) const { return row(y) * nx_ + col(x); }

  // Counting sort of points into cells: the points of cell c are items[start[c] ..
  // start[c + 1]), in ascending point order.
  void bin_points(std::span<const double> x, std::span<const double> y,
                  std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& items) const;

  // Calls f(cell) for every cell that may hold a point p with |nx px + ny py + c| < tol
  // (n a unit vector); a superset, each cell once.
  template <class F>
  void for_cells_near_line(double nx, double ny, double c, double tol, F&& f) const;

 private:
  static std::size_t index(double v, double v0, double inv, std::size_t n) {
    const double t = (v - v0) * inv;
    if (!(t > 0)) return 0;
    if (t >= static_cast<double>(n)) return n - 1;
    return std::min(static_cast<std::size_t>(t), n - 1);
  }
  double x0_ = 0, y0_ = 0, w_ = 1, h_ = 1, inv_w_ = 1, inv_h_ = 1;
  std::size_t nx_ = 1, ny_ = 1;
};

template <class F>
void PlaneGrid::for_cells_near_line(double nx, double ny, double c, double tol, F&& f) const {
  const bool along_x = std::abs(ny) >= std::abs(nx);
  // Walk the columns (rows) across the line and visit the rows (columns) the band meets.
  const std::size_t n_walk = along_x ? nx_ : ny_;
  const double a0 = along_x ? x0_ : y0_, step = along_x ? w_ : h_;
  const double na = along_x ? nx : ny, nb = along_x ? ny : nx;
  const double half = tol / std::abs(nb);
  for (std::size_t i = 0; i < n_walk; ++i) {
    // The outer walk cells also hold the points clamped into them.
    const double lo = i == 0 ? -HUGE_VAL : a0 + (static_cast<double>(i) - 1e-6) * step;
    const double hi = i + 1 == n_walk ? HUGE_VAL : a0 + (static_cast<double>(i + 1) + 1e-6) * step;
    double b0, b1;
    if (na == 0) {
      b0 = b1 = -c / nb;
    } else {
      const double va = std::isinf(lo) ? (na * nb > 0 ? HUGE_VAL : -HUGE_VAL) : -(c + na * lo) / nb;
      const double vb = std::isinf(hi) ? (na * nb > 0 ? -HUGE_VAL : HUGE_VAL) : -(c + na * hi) / nb;
      b0 = std::min(va, vb);
      b1 = std::max(va, vb);
    }
    const double slack = half + 1e-9 * (1 + std::abs(c)) + 1e-6 * (along_x ? h_ : w_);
    const std::size_t j0 = along_x ? row(b0 - slack) : col(b0 - slack);
    const std::size_t j1 = along_x ? row(b1 + slack) : col(b1 + slack);
    for (std::size_t j = j0; j <= j1; ++j) f(along_x ? j * nx_ + i : i * nx_ + j);
  }
}

}  // namespace gn::tools
