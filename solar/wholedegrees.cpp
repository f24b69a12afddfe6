/*
 * Rounds an angle to whole degrees before wrapping it, and turns -0 into +0.
 */
#include "solar/wholedegrees.hpp"

#include "platform/runtime/num.hpp"

namespace gn {

double wholebearing(double degrees) {
  return rt::num::mod(rt::num::round(degrees), 360) + 0.0;
}

double wholealtitude(double degrees) {
  return rt::num::round(degrees) + 0.0;  // -0 + 0 is +0
}

}  // namespace gn
