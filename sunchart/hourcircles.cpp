#include "sunchart/hourcircles.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "solar/chartgeometry.hpp"

namespace gn {

namespace {

// The declination of the tropics, the most the sun reaches, in degrees.
constexpr double kTropic = 23.5;

}  // namespace

std::optional<DeclinationRange> tauheureconstante(double alpha, double sigma) {
  const HourLine h = stereomeridien(sigma, alpha, 1e6);
  if (!h.beta1 || !h.beta2) return std::nullopt;
  auto end_point = [&h](double b) -> ChartPoint {
    if (h.is_line()) return {h.xc[0] + b * (h.xc[1] - h.xc[0]), h.yc[0] + b * (h.yc[1] - h.yc[0])};
    return {h.xc[0] + h.Rc * std::cos(b), h.yc[0] + h.Rc * std::sin(b)};
  };
  const ChartPoint p1 = end_point(*h.beta1), p2 = end_point(*h.beta2);
  // The ends lie on the tropics or the horizon: a tropic's declination comes back from the
  // chart a rounding beyond 23.5, which no date reaches and no reader of the key takes.
  const auto held = [alpha](const ChartPoint& p) {
    return std::clamp(positionsolairetausigma(p.x, p.y, alpha).tau, -kTropic, kTropic);
  };
  DeclinationRange r{held(p1), held(p2)};
  if (r.tau1 > r.tau2) std::swap(r.tau1, r.tau2);
  if (r.tau1 == r.tau2) {
    if (r.tau2 + 1e-6 <= kTropic)
      r.tau2 = r.tau1 + 1e-6;
    else
      r.tau1 = r.tau2 - 1e-6;
  }
  return r;
}

}  // namespace gn
