#include "solar/dawndusk.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/runtime/num.hpp"
#include "solar/chartgeometry.hpp"

namespace gn {
namespace {

double round_hundredth(double x) {
  return rt::round(100 * x) / 100;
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
  return {round_hundredth(ts.tau), round_hundredth(ts.sigma), xs, ys};
}

}  // namespace gn
