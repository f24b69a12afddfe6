// A closed plan polygon: vertices in order, the closing side implied (the first vertex is
// not repeated at the end). Holes of a region are a list of such polygons.
#pragma once

#include <cstddef>
#include <vector>

namespace gn {

struct PlanPolygon {
  std::vector<double> x, y;
  std::size_t size() const { return x.size(); }
  bool empty() const { return x.empty(); }
};

// Twice the signed area (positive when the vertices run counter-clockwise).
inline double signedarea2(const std::vector<double>& x, const std::vector<double>& y) {
  const std::size_t n = x.size();
  double s = 0;
  for (std::size_t i = 0, j = n ? n - 1 : 0; i < n; j = i++) s += x[j] * y[i] - x[i] * y[j];
  return s;
}

}  // namespace gn
