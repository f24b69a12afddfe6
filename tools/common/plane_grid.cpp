#include "tools/common/plane_grid.hpp"

#include <limits>

namespace gn::tools {

PlaneGrid PlaneGrid::over(double x0, double x1, double y0, double y1, std::size_t cells) {
  PlaneGrid g;
  cells = std::max<std::size_t>(cells, 1);
  const double wx = std::max(x1 - x0, 0.0), wy = std::max(y1 - y0, 0.0);
  double fx = 1, fy = 1;
  if (wx > 0 && wy > 0) {
    fx = std::sqrt(static_cast<double>(cells) * wx / wy);
    fy = static_cast<double>(cells) / fx;
  } else if (wx > 0) {
    fx = static_cast<double>(cells);
  } else if (wy > 0) {
    fy = static_cast<double>(cells);
  }
  g.nx_ = static_cast<std::size_t>(std::clamp(std::round(fx), 1.0, static_cast<double>(cells)));
  g.ny_ = static_cast<std::size_t>(std::clamp(std::round(fy), 1.0, static_cast<double>(cells)));
  g.x0_ = x0;
  g.y0_ = y0;
  g.w_ = wx > 0 ? wx / static_cast<double>(g.nx_) : 1;
  g.h_ = wy > 0 ? wy / static_cast<double>(g.ny_) : 1;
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
