/*
 * Measures closed polygons, offsets their vertices and cuts their sides into pieces. Side k joins
 * vertex k to vertex (k + 1) mod n throughout. The offset takes its limit from the shortest side,
 * and the resampling takes its piece counts from the side lengths.
 */
#include "mesh/polygonoffset.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/runtime/errors.hpp"

namespace gn {

void checkelementsize(double msize) {
  // The negated comparison also refuses NaN.
  if (!(msize > 0) || !std::isfinite(msize))
    throw rt::RuntimeError("element size must be a positive number");
}

PolygonSides polygonperimeter(const std::vector<double>& X, const std::vector<double>& Y) {
  PolygonSides s;
  const std::size_t n = X.size();
  s.Lcot.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t j = (k + 1) % n;
    s.Lcot[k] = std::hypot(X[j] - X[k], Y[j] - Y[k]);
  }
  if (n) s.Lmin = *std::min_element(s.Lcot.begin(), s.Lcot.end());
  for (double l : s.Lcot) s.L += l;
  return s;
}

OffsetPolygon shrinkpolygon(double r, const std::vector<double>& X, const std::vector<double>& Y) {
  OffsetPolygon out{r, {X, Y}};
  const std::size_t n = X.size();
  if (r == 0 || n == 0) return out;
  const double Lmin = polygonperimeter(X, Y).Lmin;
  // A request of 1 on a unit square becomes 1/3; a zero-length side cuts it to 0.
  r = (r > 0 ? 1.0 : -1.0) * std::min(std::fabs(r), Lmin / 3);
  out.r = r;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t p = (i + n - 1) % n, q = (i + 1) % n;
    const double n1x = -(Y[i] - Y[p]), n1y = X[i] - X[p];
    const double n2x = -(Y[q] - Y[i]), n2y = X[q] - X[i];
    const double l1 = std::hypot(n1x, n1y), l2 = std::hypot(n2x, n2y);
    if (l1 > 1e-6 && l2 > 1e-6) {
      // Reads the input coordinates, not the moved ones, so the result does not depend on the
      // starting vertex.
      out.poly.x[i] = X[i] + r * (n1x / l1 + n2x / l2);
      out.poly.y[i] = Y[i] + r * (n1y / l1 + n2y / l2);
    }
  }
  return out;
}

PlanPolygon mesh_meshpolygoncontours(double msize, const std::vector<double>& xp,
                                     const std::vector<double>& yp) {
  checkelementsize(msize);
  PlanPolygon out;
  const std::vector<double> L = polygonperimeter(xp, yp).Lcot;
  const std::size_t n = xp.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t j = (k + 1) % n;
    const auto m = static_cast<std::size_t>(std::ceil(L[k] / msize));
    // The end of the side is left to the next one: length 10 at size 3 gives 0, 2.5, 5 and 7.5.
    for (std::size_t i = 0; i < m; ++i) {
      const double f = static_cast<double>(i) / static_cast<double>(m);
      out.x.push_back(xp[k] + f * (xp[j] - xp[k]));
      out.y.push_back(yp[k] + f * (yp[j] - yp[k]));
    }
  }
  return out;
}

}  // namespace gn
