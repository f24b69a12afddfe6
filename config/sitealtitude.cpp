/*
 * Passes a reading through only when there is one and it lies within the altitude limits;
 * otherwise refuses the text and returns nothing.
 */
#include "config/sitealtitude.hpp"

namespace gn {

bool sitealtitude(double a) {
  return a >= kLowestAltitude && a <= kHighestAltitude;
}

std::optional<double> typedaltitude(std::string_view text, std::optional<double> read,
                                    BlankText blank) {
  if (read && sitealtitude(*read)) return read;
  refusetyped(text, kTypedAltitude, blank);
  return std::nullopt;
}

}  // namespace gn
