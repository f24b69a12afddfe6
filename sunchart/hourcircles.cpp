#include "sunchart/hourcircles.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "solar/chartgeometry.hpp"

namespace gn {

namespace {

// The declination of the tropics, the most the sun reaches, in degrees.
constexpr double kTropic = 23.5;

// How far below the horizon, in the sine of its elevation, a sun still stands on it. The hours
// of dawn and dusk are computed through the chart (a day's horizon crossing read back as an
// hour angle): at them a solstice's sun lies off the horizon by up to 2.3e-15 (every latitude
// at 0.001 degree steps). 1e-12 keeps room above that, and is 6e-11 degree of elevation.
constexpr double kOnTheHorizon = 1e-12;

// Whether the sun of declination tau stands on or above the horizon at hour angle sigma.
bool sunup(double alpha, double tau, double sigma) {
  constexpr double d = std::numbers::pi / 180;
  return std::sin(alpha * d) * std::sin(tau * d) +
             std::cos(alpha * d) * std::cos(tau * d) * std::cos(sigma * d) >=
         -kOnTheHorizon;
}

// The tropics on which the sun is up at hour angle sigma, for an hour line the chart finds no
// visible part of: one that only meets the horizon, on a tropic, has none to the chart, yet the
// sun is up then on that solstice (the hour a time slider's end gives on the longest day).
std::optional<DeclinationRange> tropicsup(double alpha, double sigma) {
  const bool south = sunup(alpha, -kTropic, sigma), north = sunup(alpha, kTropic, sigma);
  if (!south && !north) return std::nullopt;
  return DeclinationRange{south ? -kTropic : kTropic, north ? kTropic : -kTropic};
}

}  // namespace

std::optional<DeclinationRange> tauheureconstante(double alpha, double sigma) {
  const HourLine h = stereomeridien(sigma, alpha, 1e6);
  if (!h.beta1 || !h.beta2) return tropicsup(alpha, sigma);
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
  return r;  // equal ends stay equal: that one date is the only one the sun is up at this hour
}

}  // namespace gn
