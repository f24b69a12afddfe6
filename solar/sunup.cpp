#include "solar/sunup.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "solar/chartgeometry.hpp"
#include "solar/dawndusk.hpp"
#include "solar/hourline.hpp"

namespace gn {

namespace {

// The declination of the tropics, the most the sun reaches, in degrees.
constexpr double kTropic = 23.5;

// How far below the horizon, in the sine of its elevation, a sun still stands on it: 6e-11
// degree of elevation. It keeps room above the roundings of what is held on the horizon: the
// sphere's dawn and dusk (below) miss it by at most 3.3e-16, and the chart's solstice ends by
// 2.3e-15.
constexpr double kOnTheHorizon = 1e-12;

constexpr double kDegree = std::numbers::pi / 180;

double sinelevation(double alpha, double tau, double sigma) {
  const double a = alpha * kDegree, t = tau * kDegree, s = sigma * kDegree;
  return std::sin(a) * std::sin(t) + std::cos(a) * std::cos(t) * std::cos(s);
}

// The tropics on which the sun is up at hour angle sigma, for an hour line the chart finds no
// visible part of: one that only meets the horizon, on a tropic, has none to the chart, yet the
// sun is up then on that solstice (the hour a time slider's end gives on the longest day).
std::optional<DeclinationRange> tropicsup(double alpha, double sigma) {
  const bool south = sunup(alpha, -kTropic, sigma), north = sunup(alpha, kTropic, sigma);
  if (!south && !north) return std::nullopt;
  return DeclinationRange{south ? -kTropic : kTropic, north ? kTropic : -kTropic};
}

// The hour angle (0..180 degrees) at which the sun of declination tau crosses the horizon at
// latitude alpha, on the sphere; 0 or 180 on a day it does not cross it.
double horizonhourangle(double alpha, double tau) {
  const double c = -std::tan(alpha * kDegree) * std::tan(tau * kDegree);
  return std::acos(std::clamp(c, -1.0, 1.0)) / kDegree;
}

// A dawn or dusk read on the chart, held where the sun is up: at some latitudes within 25
// degrees of the equator the chart's reading lies beyond the horizon crossing by up to 3e-4
// degree of elevation, and on a day the chart reads as a polar day the sun may dip below at
// midnight (9e-6 degree at 69.75 N and S); the sphere's crossing is then the end. Elsewhere the
// chart's hour stays.
double sunupend(double alpha, double tau, double sigma) {
  if (sunup(alpha, tau, sigma)) return sigma;
  return std::copysign(horizonhourangle(alpha, tau), sigma);
}

}  // namespace

double sunelevation(double alpha, double tau, double sigma) {
  return std::asin(std::clamp(sinelevation(alpha, tau, sigma), -1.0, 1.0)) / kDegree;
}

bool sunup(double alpha, double tau, double sigma) {
  return sinelevation(alpha, tau, sigma) >= -kOnTheHorizon;
}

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

HourAngleRange dayhourangles(double alpha, double tau) {
  const DawnDusk d = aubecrepuscule(alpha, tau);
  // A polar night keeps every hour: no date command reaches it, the sun being up at no hour.
  if (!std::isfinite(d.sigma2) && !sunup(alpha, tau, 0)) return {-180, 180};
  // On a polar day as the chart reads it the sun may still dip below at midnight, by a rounding.
  const double dusk = sunupend(alpha, tau, std::min(d.sigma2, 180.0));
  return {-dusk, dusk};
}

double declinationathour(double alpha, double sigma, double tau) {
  if (const std::optional<DeclinationRange> r = tauheureconstante(alpha, sigma))
    return std::min(std::max(tau, r->tau1), r->tau2);
  return tau;
}

double hourangleinday(double alpha, double tau, double sigma) {
  const HourAngleRange r = dayhourangles(alpha, tau);
  return std::min(std::max(sigma, r.sigma1), r.sigma2);
}

SunDateHour sunabovehorizon(double alpha, double tau, double sigma) {
  if (sunup(alpha, tau, sigma)) return {tau, sigma};
  if (tauheureconstante(alpha, sigma)) return {declinationathour(alpha, sigma, tau), sigma};
  return {tau, hourangleinday(alpha, tau, sigma)};
}

}  // namespace gn
