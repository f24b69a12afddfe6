#include "solar/hourline.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/runtime/num.hpp"
#include "solar/argwarning.hpp"
#include "solar/chartgeometry.hpp"
#include "solar/planegeometry.hpp"

namespace gn {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<double> sorted(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v;
}

double hypot0(double x, double y) {
  return std::sqrt(x * x + y * y);
}

// Crossings of the hour line with the tropic image (yT, RT), in the hour line's own
// measure (line parameter or angle on the hour circle), increasing.
std::vector<double> tropic_crossings(const HourLine& h, const ParallelImage& tropic) {
  const bool tropicStraight = std::isinf(tropic.Rc);
  const double yT = tropic.yc;
  if (h.is_line()) {
    if (tropicStraight)
      return sorted(intersection2segments(h.xc[0], h.yc[0], h.xc[1], h.yc[1], -1, yT, 1, yT).t);
    return sorted(
        intersectiondroitecercle(h.xc[0], h.yc[0], h.xc[1], h.yc[1], 0, yT, tropic.Rc).tdr);
  }
  if (tropicStraight)
    return sorted(intersectiondroitecercle(-1, yT, 1, yT, h.xc[0], h.yc[0], h.Rc).beta);
  return sorted(intersection2cercles(h.xc[0], h.yc[0], h.Rc, 0, yT, tropic.Rc).alpha);
}

// Visible segment of a straight hour line: from the nearer tropic crossing ahead of P1 to
// the farther one, cut at the horizon.
void clip_line(HourLine& h, const std::vector<double>& horizon, const std::vector<double>& tCan,
               const std::vector<double>& tCap, double epsi) {
  if (horizon.empty()) return;
  const double tun = horizon.back();
  std::vector<double> tsol;
  for (const std::vector<double>* t : {&tCan, &tCap})
    for (double v : *t)
      if (v >= 0) tsol.push_back(rt::round(v / epsi) * epsi);
  std::sort(tsol.begin(), tsol.end());
  tsol.erase(std::unique(tsol.begin(), tsol.end()), tsol.end());
  if (tsol.size() < 2) return;
  const double b1 = std::min(tsol[0], tun), b2 = std::min(tsol[1], tun);
  if (std::abs(b2 - b1) < epsi) return;  // the segment lies below the horizon
  h.beta1 = b1;
  h.beta2 = b2;
}

// Visible arc of an hour circle between its two tropic crossings, replacing the one below
// the horizon by the horizon crossing on the hour's side (West after noon, East before).
void clip_circle(HourLine& h, double sigma, double alpha, const std::vector<double>& horizon,
                 const std::vector<double>& can, const std::vector<double>& cap) {
  if (can.empty() || cap.empty()) return;
  const bool afternoon = sigma >= 0;
  // Crossings come sorted; a tropic met at one point offers that point for both choices.
  auto pick = [afternoon](const std::vector<double>& t, bool secondAfternoon) {
    const bool second = afternoon ? secondAfternoon : !secondAfternoon;
    return second ? t.back() : t.front();
  };
  double tCan = pick(can, alpha >= -23.5);
  double tCap = pick(cap, alpha >= 23.5);
  auto point_x = [&](double b) { return h.xc[0] + h.Rc * std::cos(b); };
  auto inside = [&](double b) { return hypot0(point_x(b), h.yc[0] + h.Rc * std::sin(b)) <= 1; };
  const bool canIn = inside(tCan), capIn = inside(tCap);
  if (!canIn && !capIn) return;
  if (canIn != capIn) {
    std::optional<double> cut;
    for (double t : horizon)
      if (afternoon ? point_x(t) < 0 : point_x(t) > 0) {
        cut = t;
        break;
      }
    if (!cut) return;
    (alpha > 0 ? tCap : tCan) = *cut;
  }
  if (afternoon) {
    h.beta1 = tCan;
    h.beta2 = tCap;
  } else {
    h.beta1 = tCap;
    h.beta2 = tCan;
    if (*h.beta2 - *h.beta1 < 0) *h.beta1 -= 2 * kPi;
  }
}

}  // namespace

HourLine stereomeridien(double sigma, double alpha, double Rmax, double epsi) {
  HourLine h;
  const double si = sigma * kPi / 180, a = alpha * kPi / 180;

  if (alpha > 90 - epsi) {  // polar latitudes: straight lines through the zenith
    h.xc = {0, -std::sin(si)};
    h.yc = {0, -std::cos(si)};
    h.Rc = kInf;
  } else if (alpha < -90 + epsi) {
    h.xc = {0, -std::sin(si)};
    h.yc = {0, std::cos(si)};
    h.Rc = kInf;
  } else {
    // The circle through the images of both celestial poles and of the equator's point.
    const double yn = std::tan((kPi / 2 - a) / 2), ys = -1 / yn;
    const double den = 1 + std::cos(a) * std::cos(si);
    if (std::abs(den) < epsi) return h;  // the equator point is the projection pole
    const double xm = -std::sin(si) / den, ym = -std::sin(a) * std::cos(si) / den;
    const CircleThrough c = cercle3points(xm, ym, 0, yn, 0, ys);
    // Collinear points (noon and midnight) give no centre: a straight line as well.
    if (c.Rc > Rmax || !c.xc) {
      const double y0 = alpha > 0 ? yn : ys;
      h.xc = {0, 10 * xm};
      h.yc = {y0, y0 + 10 * (ym - y0)};
      h.Rc = kInf;
    } else {
      h.xc = {*c.xc};
      h.yc = {*c.yc};
      h.Rc = c.Rc;
    }
  }

  if (std::abs(sigma) >= 180 - epsi && std::abs(alpha) < 24) return h;

  const std::vector<double> horizon =
      h.is_line()
          ? sorted(intersectiondroitecercle(h.xc[0], h.yc[0], h.xc[1], h.yc[1], 0, 0, 1).tdr)
          : sorted(intersection2cercles(h.xc[0], h.yc[0], h.Rc, 0, 0, 1).alpha);
  const std::vector<double> can = tropic_crossings(h, stereoparallele(23.5, alpha));
  const std::vector<double> cap = tropic_crossings(h, stereoparallele(-23.5, alpha));
  if (h.is_line())
    clip_line(h, horizon, can, cap, epsi);
  else
    clip_circle(h, sigma, alpha, horizon, can, cap);
  return h;
}

std::optional<HourLine> stereomeridien(const std::vector<double>& a) {
  switch (a.size()) {
    case 2:
      return stereomeridien(a[0], a[1]);
    case 3:
      if (a[2] < 1) return stereomeridien(a[0], a[1], kInf, a[2]);
      return stereomeridien(a[0], a[1], a[2]);
    case 4:
      return stereomeridien(a[0], a[1], a[2], a[3]);
    default:
      detail::warn_argument_count();
      return std::nullopt;
  }
}

}  // namespace gn
