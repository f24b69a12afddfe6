#include "solar/dawndusk.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "platform/runtime/num.hpp"
#include "solar/chartgeometry.hpp"
#include "solar/sunup.hpp"

namespace gn {
namespace {

double round_hundredth(double x) {
  return rt::round(100 * x) / 100;
}

// The sun state rounded to 0.01 degree, as the chart shows it: the nearest pair of that grid,
// or, where that would put a sun on the horizon a little below it (the marker left at a dawn
// when the town changes), the nearest corner of its grid cell at which the sun is up; the
// date and hour commands' limits when none is (a state the model reader then keeps).
TauSigma roundedup(const TauSigma& ts, double alpha) {
  const double tau = round_hundredth(ts.tau), sigma = round_hundredth(ts.sigma);
  if (sunup(alpha, tau, sigma)) return {tau, sigma};
  const auto grid = [](double x, bool above, double lo, double hi) {
    return std::clamp((above ? std::ceil(100 * x) : std::floor(100 * x)) / 100, lo, hi);
  };
  std::optional<TauSigma> nearest;
  double d2 = std::numeric_limits<double>::infinity();
  for (const bool later : {false, true})
    for (const bool after : {false, true}) {
      const double t = grid(ts.tau, later, -23.5, 23.5), s = grid(ts.sigma, after, -180, 180);
      const double d = (t - ts.tau) * (t - ts.tau) + (s - ts.sigma) * (s - ts.sigma);
      if (d < d2 && sunup(alpha, t, s)) {
        d2 = d;
        nearest = TauSigma{t, s};
      }
    }
  if (nearest) return *nearest;
  const SunDateHour up = sunabovehorizon(alpha, tau, sigma);
  return {up.tau, up.sigma};
}

}  // namespace

DawnDusk aubecrepuscule(double alpha, double tau) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  DawnDusk d{-kInf, kInf, 0, 24};
  const ParallelImage p = stereoparallele(tau, alpha);
  if (!p.beta1) return d;  // the sun never rises
  const bool straight = std::isinf(p.Rc);
  if (!straight && p.beta2 && std::abs(*p.beta2 - *p.beta1) >= 2 * std::numbers::pi)
    return d;  // the sun never sets
  const double x = straight ? *p.beta1 : p.Rc * std::cos(*p.beta1);
  const double y = straight ? p.yc : p.yc + p.Rc * std::sin(*p.beta1);
  d.sigma2 = std::abs(positionsolairetausigma(x, y, alpha).sigma);
  d.sigma1 = -d.sigma2;
  d.heure1 = round_hundredth(12 + d.sigma1 / 15);
  d.heure2 = round_hundredth(12 + d.sigma2 / 15);
  return d;
}

ChartSunState dateheure(double xs, double ys, const std::vector<double>& xlimS,
                        const std::vector<double>& ylimS, double alpha) {
  TauSigma ts = positionsolairetausigma(xs, ys, alpha);
  const std::size_t n = std::min(xlimS.size(), ylimS.size());
  if (n > 0 && !rt::inpolygon({xs}, {ys}, xlimS, ylimS)[0]) {
    std::size_t best = 0;
    double bestD2 = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
      const double d2 = (xlimS[i] - xs) * (xlimS[i] - xs) + (ylimS[i] - ys) * (ylimS[i] - ys);
      if (d2 < bestD2) {  // strict: the first of equally near vertices wins
        bestD2 = d2;
        best = i;
      }
    }
    xs = xlimS[best];
    ys = ylimS[best];
    ts = positionsolairetausigma(xs, ys, alpha);
  }
  // Where the region is the whole horizon disc it does not bound the declination.
  if (std::abs(alpha) >= 66.5 && (ts.tau < -23.5 || ts.tau > 23.5)) {
    ts.tau = std::clamp(ts.tau, -23.5, 23.5);
    if (const std::optional<ChartPoint> p = tausigmapositionsolaire(ts.tau, ts.sigma, alpha)) {
      xs = p->x;
      ys = p->y;
    }
  }
  const TauSigma r = roundedup(ts, alpha);
  return {r.tau, r.sigma, xs, ys};
}

}  // namespace gn
