// Hour lines of the stereographic sun chart. The hour-line geometry itself lives with the
// solar geometry, which needs it to place the sun; this adds what the chart derives from it.
#pragma once

#include <optional>

#include "solar/hourline.hpp"

namespace gn {

// Declinations (degrees, -23.5 <= tau1 < tau2 <= 23.5) at the two ends of the visible part of
// hour line sigma at latitude alpha: the dates on which the sun is up at that hour. None when
// the hour line has no visible part.
struct DeclinationRange {
  double tau1 = 0, tau2 = 0;
};
std::optional<DeclinationRange> tauheureconstante(double alpha, double sigma);

}  // namespace gn
