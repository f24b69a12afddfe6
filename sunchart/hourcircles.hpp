// Hour lines of the stereographic sun chart. The hour-line geometry itself lives with the
// solar geometry, which needs it to place the sun; this adds what the chart derives from it.
#pragma once

#include <optional>

#include "solar/hourline.hpp"

namespace gn {

// Declinations (degrees, -23.5 <= tau1 <= tau2 <= 23.5) at the two ends of the visible part of
// hour line sigma at latitude alpha: the dates on which the sun is up at that hour. At the hour
// a tropic's day begins or ends on the day the sun is up longest, the line meets the horizon
// on that tropic only: tau1 == tau2, that solstice. None when the sun is never up at that hour.
struct DeclinationRange {
  double tau1 = 0, tau2 = 0;
};
std::optional<DeclinationRange> tauheureconstante(double alpha, double sigma);

}  // namespace gn
