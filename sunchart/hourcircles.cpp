#include "sunchart/hourcircles.hpp"

#include <cmath>
#include <utility>

#include "solar/chartgeometry.hpp"

namespace gn {

std::optional<DeclinationRange> tauheureconstante(double alpha, double sigma) {
  const HourLine h = stereomeridien(sigma, alpha, 1e6);
  if (!h.beta1 || !h.beta2) return std::nullopt;
  auto end_point = [&h](double b) -> ChartPoint {
    if (h.is_line()) return {h.xc[0] + b * (h.xc[1] - h.xc[0]), h.yc[0] + b * (h.yc[1] - h.yc[0])};
    return {h.xc[0] + h.Rc * std::cos(b), h.yc[0] + h.Rc * std::sin(b)};
  };
  const ChartPoint p1 = end_point(*h.beta1), p2 = end_point(*h.beta2);
  DeclinationRange r{positionsolairetausigma(p1.x, p1.y, alpha).tau,
                     positionsolairetausigma(p2.x, p2.y, alpha).tau};
  if (r.tau1 > r.tau2) std::swap(r.tau1, r.tau2);
  if (r.tau1 == r.tau2) r.tau2 = r.tau1 + 1e-6;
  return r;
}

}  // namespace gn
