// The chart image of an hour circle of the sky (a line of constant hour angle), clipped to
// the part between the tropics and above the horizon.
#pragma once

#include <limits>
#include <optional>
#include <vector>

namespace gn {

// Three forms, told apart by Rc:
//  - circle (Rc finite): centre xc[0], yc[0]; beta1, beta2 polar angles (radians) of the
//    visible arc, running counter-clockwise (in the morning beta1 may be negative);
//  - line (Rc infinite): points P1 = (xc[0], yc[0]) and P2 = (xc[1], yc[1]); beta1, beta2
//    parameters s of P1 + s (P2 - P1) bounding the visible segment;
//  - undefined (Rc NaN, the rest empty): the hour circle passes through the projection
//    pole (latitude 0 at midnight).
// beta1 and beta2 are empty when nothing is visible, and for the midnight line below
// latitude 24.
struct HourLine {
  std::vector<double> xc, yc;
  double Rc = std::numeric_limits<double>::quiet_NaN();
  std::optional<double> beta1, beta2;

  bool is_circle() const { return !xc.empty() && Rc < std::numeric_limits<double>::infinity(); }
  bool is_line() const { return Rc == std::numeric_limits<double>::infinity(); }
};

// Hour line of hour angle sigma at latitude alpha (degrees). A circle with a radius above
// Rmax, or through three collinear points, is drawn as a line.
HourLine stereomeridien(double sigma, double alpha,
                        double Rmax = std::numeric_limits<double>::infinity(), double epsi = 1e-6);

// The same with the arguments as a list, as a callback passes them: (sigma, alpha),
// (sigma, alpha, third) where a third value below 1 is epsi and otherwise Rmax, or
// (sigma, alpha, Rmax, epsi). Any other count warns " Mauvais nombre d'arguments ..." on
// the console and gives no result.
std::optional<HourLine> stereomeridien(const std::vector<double>& args);

}  // namespace gn
