/*
 * Samples circles and arcs into points and solves line and circle crossings in closed form,
 * keeping no state between calls. The pointssurcercle overloads lead to arc_points, which settles
 * the spacing and step count. A solver that involves a circle finds the foot of the perpendicular
 * from a centre, rejects a miss, then steps half a chord to both sides. Rows of one result are
 * filled together, so an index means the same point in each.
 */
#include "solar/planegeometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/runtime/num.hpp"
#include "solar/argwarning.hpp"

namespace gn {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kEpsi = 1e-6;  // absolute, as the chart's unit is the horizon radius

// Polar angle of (dx, dy) on a circle of radius R; rounding may put the cosine beyond +-1.
double angle_on_circle(double dx, double dy, double R, double flipBelow) {
  const double a = std::acos(std::clamp(dx / R, -1.0, 1.0));
  // acos covers the upper half only; a point lower than flipBelow is mirrored, so (0, -1) goes
  // from pi/2 to 3 pi/2.
  return dy < flipBelow ? 2 * kPi - a : a;
}

CirclePoints arc_points(double xc, double yc, double Rc, double alpha1, double alpha2, double dc) {
  CirclePoints p;
  const double a1 = alpha1 * kPi / 180;
  const double a2 = alpha2 * kPi / 180;
  const double a12 = a2 - a1;
  const double C = a12 * Rc;
  if (dc > 0.1 * Rc) dc = Rc * kPi / 180;
  // The quotient must stay the first argument: std::min returns it when it is NaN, and the test
  // below then rejects it before the integer cast.
  const double steps = std::min(std::ceil(C / dc), 10000.0);
  // A zero-length or reversed arc, a NaN radius or spacing: no whole positive step count.
  if (!(steps >= 1) || !(a12 > 0)) return p;
  const std::vector<double> a = rt::linspace(a1, a2, static_cast<std::size_t>(steps) + 1);
  p.xx.reserve(a.size());
  p.yy.reserve(a.size());
  p.alpha.reserve(a.size());
  for (double ak : a) {
    p.xx.push_back(xc + Rc * std::cos(ak));
    p.yy.push_back(yc + Rc * std::sin(ak));
    p.alpha.push_back(ak * 180 / kPi);
  }
  return p;
}

}  // namespace

CirclePoints pointssurcercle(double xc, double yc, double Rc) {
  return arc_points(xc, yc, Rc, 0, 360, Rc * kPi / 180);
}

CirclePoints pointssurcercle(double xc, double yc, double Rc, double dc) {
  return arc_points(xc, yc, Rc, 0, 360, dc);
}

CirclePoints pointssurcercle(double xc, double yc, double Rc, double alpha1, double alpha2) {
  return arc_points(xc, yc, Rc, alpha1, alpha2, Rc * kPi / 180);
}

CirclePoints pointssurcercle(double xc, double yc, double Rc, double alpha1, double alpha2,
                             double dc) {
  return arc_points(xc, yc, Rc, alpha1, alpha2, dc);
}

CirclePoints pointssurcercle(const std::vector<double>& a) {
  // The count alone picks the form: four values end in a spacing, five in two angles.
  switch (a.size()) {
    case 3:
      return pointssurcercle(a[0], a[1], a[2]);
    case 4:
      return pointssurcercle(a[0], a[1], a[2], a[3]);
    case 5:
      return pointssurcercle(a[0], a[1], a[2], a[3], a[4]);
    case 6:
      return pointssurcercle(a[0], a[1], a[2], a[3], a[4], a[5]);
    default:
      detail::warn_argument_count();
      return {};
  }
}

CircleCircleIntersection intersection2cercles(double x1, double y1, double R1, double x2, double y2,
                                              double R2) {
  CircleCircleIntersection r;
  const double xx2 = x2 - x1, yy2 = y2 - y1;
  const double dO2 = std::sqrt(xx2 * xx2 + yy2 * yy2);
  if (dO2 < kEpsi) return r;  // concentric: no finite set of points
  // Fraction of the way from centre 1 to centre 2 where the common chord's line cuts. Unit circles
  // one apart give (1 - 1 + 1) / 2 = 0.5; it is negative when that line lies behind centre 1,
  // hence the absolute values below.
  const double tE = ((R1 * R1 - R2 * R2 + dO2 * dO2) / 2) / (dO2 * dO2);
  const double xE = x1 + tE * xx2, yE = y1 + tE * yy2;
  const double dOE = tE * dO2;
  if (std::abs(dOE) > R1 + kEpsi) return r;
  // A foot a hair beyond R1 counts as touching; the square root below would make it NaN.
  if (std::abs(std::abs(dOE) - R1) < kEpsi) {
    r.xi = {xE};
    r.yi = {yE};
  } else {
    const double dEI = std::sqrt(R1 * R1 - dOE * dOE);
    const double nx = -yy2 / dO2, ny = xx2 / dO2;
    r.xi = {xE - dEI * nx, xE + dEI * nx};
    r.yi = {yE - dEI * ny, yE + dEI * ny};
  }
  for (std::size_t i = 0; i < r.xi.size(); ++i) {
    r.alpha.push_back(angle_on_circle(r.xi[i] - x1, r.yi[i] - y1, R1, 0.0));
    r.beta.push_back(angle_on_circle(r.xi[i] - x2, r.yi[i] - y2, R2, 0.0));
  }
  return r;
}

LineLineIntersection intersection2segments(double x1, double y1, double x2, double y2, double x3,
                                           double y3, double x4, double y4) {
  LineLineIntersection r;
  const double x12 = x2 - x1, y12 = y2 - y1, x34 = x4 - x3, y34 = y4 - y3;
  const double dM = y12 * x34 - x12 * y34;
  if (std::isinf(dM) || std::abs(dM) < 1e-6) return r;
  const double wx = x3 - x1, wy = y3 - y1;
  const double t = (x34 * wy - y34 * wx) / dM;
  const double u = (x12 * wy - y12 * wx) / dM;
  r.xi = {x1 + t * x12};
  r.yi = {y1 + t * y12};
  r.t = {t};
  r.u = {u};
  return r;
}

LineCircleIntersection intersectiondroitecercle(double x1, double y1, double x2, double y2,
                                                double xc, double yc, double Rc) {
  LineCircleIntersection r;
  const double vx = x2 - x1, vy = y2 - y1;
  const double vv = std::sqrt(vx * vx + vy * vy);
  if (!(vv > 0)) return r;  // two equal points define no line
  const double t0 = ((xc - x1) * vx + (yc - y1) * vy) / (vv * vv);
  const double u = ((xc - x1) * vy - (yc - y1) * vx) / vv;
  if (std::abs(u) > Rc) return r;
  // Half the chord, as a length; dividing by vv turns it into the line's parameter. From (-1, 0)
  // to (1, 0) across the unit circle, t0 = 0.5, L = 1 and vv = 2 give 0 and 1.
  const double L = std::sqrt(Rc * Rc - u * u);
  if (L < kEpsi)
    r.tdr = {t0};
  else
    r.tdr = {t0 - L / vv, t0 + L / vv};
  for (double t : r.tdr) {
    r.xi.push_back(x1 + t * vx);
    r.yi.push_back(y1 + t * vy);
    // The slack keeps a crossing at the centre's level, rounded slightly down, near 0 instead of
    // near 2 pi.
    r.beta.push_back(angle_on_circle(r.xi.back() - xc, r.yi.back() - yc, Rc, -kEpsi));
  }
  return r;
}

}  // namespace gn
