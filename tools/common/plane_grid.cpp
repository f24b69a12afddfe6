#include "tools/common/plane_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gn::tools {

namespace {

// A bound kept finite: images of far points along a grazing direction may overflow.
double finite_bound(double v) {
  constexpr double big = std::numeric_limits<double>::max();
  return std::isnan(v) ? 0.0 : std::clamp(v, -big, big);
}

// Width of [a, b], never NaN and never infinite (the difference of two huge bounds
// overflows).
double finite_width(double a, double b) {
  const double w = b - a;
  if (!(w > 0)) return 0;
  return std::min(w, std::numeric_limits<double>::max());
}

// A cell count from a real factor: at least 1, at most `cells`, whatever the factor holds.
std::size_t cell_count(double f, std::size_t cells) {
  if (!(f >= 1)) return 1;
  if (!(f < static_cast<double>(cells))) return cells;
  return static_cast<std::size_t>(std::round(f));
}

}  // namespace

PlaneGrid PlaneGrid::over(double x0, double x1, double y0, double y1, std::size_t cells,
                          double aspect) {
  PlaneGrid g;
  cells = std::max<std::size_t>(cells, 1);
  x0 = finite_bound(x0);
  x1 = finite_bound(x1);
  y0 = finite_bound(y0);
  y1 = finite_bound(y1);
  const double wx = finite_width(x0, x1), wy = finite_width(y0, y1);
  double fx = 1, fy = 1;
  if (wx > 0 && wy > 0) {
    // Square roots first: the product of a huge width and a large count overflows.
    fx = std::sqrt(static_cast<double>(cells)) * std::sqrt(wx) / std::sqrt(wy) / std::sqrt(aspect);
    fy = static_cast<double>(cells) / fx;
  } else if (wx > 0) {
    fx = static_cast<double>(cells);
  } else if (wy > 0) {
    fy = static_cast<double>(cells);
  }
  g.nx_ = cell_count(fx, cells);
  g.ny_ = cell_count(fy, cells);
  g.x0_ = x0;
  g.y0_ = y0;
  g.w_ = wx > 0 ? wx / static_cast<double>(g.nx_) : 1;
  g.h_ = wy > 0 ? wy / static_cast<double>(g.ny_) : 1;
  // Cells too narrow to invert (subnormal widths) fold into one.
  if (!std::isfinite(1 / g.w_)) {
    g.nx_ = 1;
    g.w_ = 1;
  }
  if (!std::isfinite(1 / g.h_)) {
    g.ny_ = 1;
    g.h_ = 1;
  }
  g.inv_w_ = 1 / g.w_;
  g.inv_h_ = 1 / g.h_;
  return g;
}

PlaneGrid PlaneGrid::around(std::span<const double> x, std::span<const double> y,
                            std::size_t cells) {
  if (x.empty()) return over(0, 0, 0, 0, 1);
  const auto [xa, xb] = std::minmax_element(x.begin(), x.end());
  const auto [ya, yb] = std::minmax_element(y.begin(), y.end());
  return over(*xa, *xb, *ya, *yb, cells);
}

void PlaneGrid::bin_points(std::span<const double> x, std::span<const double> y,
                           std::vector<std::uint32_t>& start,
                           std::vector<std::uint32_t>& items) const {
  start.assign(size() + 1, 0);
  items.resize(x.size());
  for (std::size_t p = 0; p < x.size(); ++p) ++start[cell(x[p], y[p]) + 1];
  for (std::size_t c = 0; c < size(); ++c) start[c + 1] += start[c];
  std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
  for (std::size_t p = 0; p < x.size(); ++p)
    items[fill[cell(x[p], y[p])]++] = static_cast<std::uint32_t>(p);
}

}  // namespace gn::tools
