#include "solar/chartgeometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "solar/hourline.hpp"
#include "solar/planegeometry.hpp"
#include "solar/wholedegrees.hpp"

namespace gn {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
constexpr double kInf = std::numeric_limits<double>::infinity();

double clamp_unit(double c) {
  return std::clamp(c, -1.0, 1.0);
}

// Hour angle (radians) of the point of abscissa xs on the straight parallel tau = -alpha,
// where the closed-form inverse divides by zero: bisection on the forward projection over
// -90..90 degrees, which covers the visible part of that parallel.
double iterativeSigma(double xs, double tau, double alpha) {
  double s1 = 90, s2 = -90, sm = 0;
  for (int round = 1; round <= 100; ++round) {
    sm = (s1 + s2) / 2;
    const std::optional<ChartPoint> p = tausigmapositionsolaire(tau, sm, alpha);
    // No point compares as "not greater", and never meets the tolerance.
    if (p && p->x > xs)
      s2 = sm;
    else
      s1 = sm;
    if (p && std::abs(p->x - xs) < 1e-6) break;
  }
  return sm * kDeg;
}

// Points of a tropic's visible path: its arc, or 101 points along a straight path.
void tropic_points(const ParallelImage& p, std::vector<double>& x, std::vector<double>& y) {
  x.clear();
  y.clear();
  if (!p.beta1) return;
  if (std::isinf(p.Rc)) {
    const double b = *p.beta1;
    for (int k = 0; k <= 100; ++k) {
      x.push_back(-b + 2 * b * k / 100);
      y.push_back(p.yc);
    }
    return;
  }
  if (!p.beta2) return;
  CirclePoints c = pointssurcercle(0, p.yc, p.Rc, *p.beta1 / kDeg, *p.beta2 / kDeg, 0.01);
  x = std::move(c.xx);
  y = std::move(c.yy);
}

double horizon_angle(double x, double y) {
  const double a = std::acos(clamp_unit(x));
  return y < 0 ? 2 * kPi - a : a;
}

// Horizon arc from angle a1 to a2 (radians) without its two end points, which the tropic
// paths already hold.
void append_inner_horizon_arc(double a1, double a2, SunRegion& r) {
  const CirclePoints c = pointssurcercle(0, 0, 1, a1 / kDeg, a2 / kDeg, 0.01);
  for (std::size_t i = 1; i + 1 < c.xx.size(); ++i) {
    r.xlim.push_back(c.xx[i]);
    r.ylim.push_back(c.yy[i]);
  }
}

}  // namespace

ParallelImage stereoparallele(double tau, double alpha, double epsi) {
  ParallelImage r;
  const double ta = tau * kDeg, a = alpha * kDeg;
  const double den = std::sin(a) + std::sin(ta);
  if (std::abs(den) < epsi) {
    r.Rc = kInf;
    r.yc = -std::tan((a - ta) / 2);
    // A straight path that lies wholly outside the horizon (|yc| > 1) is never visible.
    const double h = 1 - r.yc * r.yc;
    if (h >= 0) r.beta1 = std::sqrt(h);
    return r;
  }
  r.yc = std::cos(a) / den;
  const double Rc0 = std::cos(ta) / den;
  r.Rc = std::abs(Rc0);
  const double yy[2] = {r.yc - r.Rc, r.yc + r.Rc};
  const double dis[2] = {std::abs(yy[0]) - 1, std::abs(yy[1]) - 1};
  const int touching = std::abs(dis[0]) < epsi ? 0 : std::abs(dis[1]) < epsi ? 1 : -1;
  if (touching >= 0) {
    if (r.Rc <= 1 + epsi) {
      r.beta1 = 0;
      r.beta2 = 2 * kPi;
    } else if (yy[touching] > 0) {
      r.beta1 = kPi / 2 - epsi;
      r.beta2 = kPi / 2 + epsi;
    } else {
      r.beta1 = -kPi / 2 - epsi;
      r.beta2 = -kPi / 2 + epsi;
    }
  } else if (dis[0] * dis[1] < 0) {
    const double s = std::sin(a) + std::sin(ta);
    const double ca = std::cos(a), cta = std::cos(ta);
    const double asi = clamp_unit((s * s - ca * ca - cta * cta) / (2 * ca * cta));
    const double beta = std::asin(asi) * (Rc0 > 0 ? 1.0 : Rc0 < 0 ? -1.0 : 0.0);
    if (Rc0 > 0) {
      r.beta1 = -kPi - beta;
      r.beta2 = beta;
    } else {
      r.beta1 = beta;
      r.beta2 = kPi - beta;
    }
  } else if (r.Rc <= 1 + epsi) {
    r.beta1 = 0;  // polar day: the whole path is above the horizon
    r.beta2 = 2 * kPi;
  }
  return r;
}

std::optional<ChartPoint> tausigmapositionsolaire(double tau, double sigma, double alpha) {
  const ParallelImage p = stereoparallele(tau, alpha);
  const HourLine h = stereomeridien(sigma, alpha, 1e6);
  if (h.xc.empty()) return std::nullopt;  // hour circle through the projection pole

  std::vector<double> xi, yi;
  const bool parallelStraight = std::isinf(p.Rc);
  if (parallelStraight && h.is_line()) {
    const LineLineIntersection s =
        intersection2segments(-1, p.yc, 1, p.yc, h.xc[0], h.yc[0], h.xc[1], h.yc[1]);
    xi = s.xi;
    yi = s.yi;
  } else if (h.is_line()) {
    const LineCircleIntersection s =
        intersectiondroitecercle(h.xc[0], h.yc[0], h.xc[1], h.yc[1], 0, p.yc, p.Rc);
    xi = s.xi;
    yi = s.yi;
  } else if (parallelStraight) {
    const LineCircleIntersection s =
        intersectiondroitecercle(-1, p.yc, 1, p.yc, h.xc[0], h.yc[0], h.Rc);
    xi = s.xi;
    yi = s.yi;
  } else {
    const CircleCircleIntersection s = intersection2cercles(h.xc[0], h.yc[0], h.Rc, 0, p.yc, p.Rc);
    xi = s.xi;
    yi = s.yi;
  }

  // Morning positions lie East of the meridian, noon and afternoon ones on it or West.
  std::vector<ChartPoint> pts;
  for (std::size_t i = 0; i < xi.size(); ++i)
    if (sigma < 0 ? xi[i] > 0 : xi[i] <= 0) pts.push_back({xi[i], yi[i]});
  if (pts.empty()) return std::nullopt;
  if (pts.size() == 1) return pts[0];

  // Two points on the same side (on the meridian at noon and midnight): keep one.
  auto first_where = [&](auto pred) -> std::optional<ChartPoint> {
    for (const ChartPoint& q : pts)
      if (pred(q)) return q;
    return std::nullopt;
  };
  const double as = std::abs(sigma);
  if (alpha == 90) {
    if (as <= 90) return first_where([](const ChartPoint& q) { return q.y < 0; });
    return first_where([](const ChartPoint& q) { return q.y >= 0; });
  }
  if (alpha == -90) {
    if (as <= 90) return first_where([](const ChartPoint& q) { return q.y > 0; });
    return first_where([](const ChartPoint& q) { return q.y <= 0; });
  }
  const bool in0 = pts[0].x * pts[0].x + pts[0].y * pts[0].y <= 1;
  const bool in1 = pts[1].x * pts[1].x + pts[1].y * pts[1].y <= 1;
  if (in0 != in1) return in0 ? pts[0] : pts[1];
  const bool south = (alpha > 0) == (as < 15);
  if (south) return first_where([](const ChartPoint& q) { return q.y < 0; });
  return first_where([](const ChartPoint& q) { return q.y > 0; });
}

TauSigma positionsolairetausigma(double xs, double ys, double alpha) {
  const double a = alpha * kDeg;
  const double D2 = xs * xs + ys * ys;
  const double A = ((D2 - 1) * std::sin(a) - 2 * ys * std::cos(a)) / (D2 + 1);
  const double tau = -std::asin(clamp_unit(A));
  const double num = std::sin(tau) * std::cos(a) - ys * std::sin(tau) * std::sin(a) - ys;
  const double den = std::sin(a) * std::cos(tau) + ys * std::cos(a) * std::cos(tau);
  double sigma;
  if (std::abs(den) < 1e-6) {
    sigma = iterativeSigma(xs, tau / kDeg, alpha);
  } else {
    sigma = std::acos(clamp_unit(num / den));
    if (xs > 0) sigma = -sigma;
  }
  return {tau / kDeg, sigma / kDeg};
}

SolarAngles positionsolaireanglessolaires(double xs, double ys) {
  const double rs = std::sqrt(xs * xs + ys * ys);
  if (rs < 1e-6) return {0, 90};
  double thetas = std::acos(clamp_unit(xs / rs));
  if (ys < 0) thetas = 2 * kPi - thetas;
  const double phis = kPi / 2 - 2 * std::atan(rs);
  return {thetas / kDeg, phis / kDeg};
}

CircleThrough cercle3points(double x1, double y1, double x2, double y2, double x3, double y3) {
  CircleThrough c;
  const double m12x = (x1 + x2) / 2, m12y = (y1 + y2) / 2;
  const double m13x = (x1 + x3) / 2, m13y = (y1 + y3) / 2;
  const double u12x = y2 - y1, u12y = x1 - x2;
  const double u13x = y3 - y1, u13y = x1 - x3;
  const double det = u12x * u13y - u13x * u12y;
  if (std::abs(det) > 1e-6) {
    const double bx = m13x - m12x, by = m13y - m12y;
    const double t = (bx * u13y - u13x * by) / det;
    c.xc = m12x + t * u12x;
    c.yc = m12y + t * u12y;
    c.Rc = std::hypot(*c.xc - x1, *c.yc - y1);
  } else {
    c.Rc = kInf;
  }
  return c;
}

SunRegion positionslimites(double alpha) {
  SunRegion r;
  auto whole_horizon = [&] {
    CirclePoints c = pointssurcercle(0, 0, 1, 0.01);
    r.xlim = std::move(c.xx);
    r.ylim = std::move(c.yy);
    return r;
  };
  if (std::abs(alpha) >= 66.5) return whole_horizon();

  std::vector<double> xCan, yCan, xCap, yCap;
  tropic_points(stereoparallele(23.5, alpha), xCan, yCan);
  tropic_points(stereoparallele(-23.5, alpha), xCap, yCap);
  // Below the polar circles both tropics cross the horizon; a missing path would leave
  // nothing to close the outline with.
  if (xCan.size() < 2 || xCap.size() < 2) return whole_horizon();

  // Cancer from its East end A to its West end B, Capricorn from West C to East D.
  if (alpha >= -23.5) {
    std::reverse(xCan.begin(), xCan.end());
    std::reverse(yCan.begin(), yCan.end());
  }
  if (alpha < 23.5) {
    std::reverse(xCap.begin(), xCap.end());
    std::reverse(yCap.begin(), yCap.end());
  }
  const double angA = horizon_angle(xCan.front(), yCan.front());
  const double angB = horizon_angle(xCan.back(), yCan.back());
  const double angC = horizon_angle(xCap.front(), yCap.front());
  const double angD = horizon_angle(xCap.back(), yCap.back()) - 2 * kPi;

  r.xlim = xCan;
  r.ylim = yCan;
  append_inner_horizon_arc(angB, angC, r);
  r.xlim.insert(r.xlim.end(), xCap.begin(), xCap.end());
  r.ylim.insert(r.ylim.end(), yCap.begin(), yCap.end());
  append_inner_horizon_arc(angD, angA, r);
  return r;
}

SunState sunstate(double xs, double ys, double N) {
  const SolarAngles a = positionsolaireanglessolaires(xs, ys);
  // The compass bearing, clockwise from North; at the zenith it reads North.
  const double b = a.phis >= 89.9 ? 0 : 90 - a.thetas;

  SunState s;
  s.bearing = rt::sprintf("(%g°,%g°) ", {wholebearing(b), wholealtitude(a.phis)});
  s.thetaS = a.thetas + 90;
  s.phiS = std::max(0.1, a.phis);
  const double th = s.thetaS * kDeg, ph = s.phiS * kDeg;
  double vx = std::cos(ph) * std::sin(th), vy = -std::cos(ph) * std::cos(th);
  if (N != 0) {
    // The horizontal part turned clockwise by N: North (0, 1) goes to (sin N, cos N).
    const double c = std::cos(N * kDeg), sn = std::sin(N * kDeg);
    const double x = vx * c + vy * sn, y = -vx * sn + vy * c;
    vx = x;
    vy = y;
  }
  s.directionS = {vx, vy, std::sin(ph)};
  return s;
}

}  // namespace gn
