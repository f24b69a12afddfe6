// The latitudes and ground altitudes a site can take, and typed values held to them. Every
// writer of a site (the town editor, the latitude and altitude boxes, the town lookup) and the
// model reader keep to these ranges, so that a model keeps the site it was given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/texthelpers.hpp"

namespace gn {

// The values of one site quantity, and how a refused typed value names them.
struct SiteRange {
  double lo = 0, hi = 0;
  std::string_view what;   // with its article: "a latitude"
  std::string_view unit;   // "degrees"
  std::string_view other;  // another form it may be typed in, or empty
};

// Towns lie below the sea as well (the polders, Baku at -28 m); the lowest shore, the Dead
// Sea's, lies at about -430 m.
inline constexpr double kLowestAltitude = -500;
inline constexpr double kHighestAltitude = 10000;

inline constexpr SiteRange kSiteLatitude{-90, 90, "a latitude", "degrees",
                                         "degrees and minutes (45°30'N)"};
inline constexpr SiteRange kSiteAltitude{kLowestAltitude, kHighestAltitude, "an altitude", "metres",
                                         ""};

// True for a value from r.lo to r.hi (NaN is none).
bool insiterange(double v, const SiteRange& r);

// How a value of r is typed, its range named: "a number of metres from -500 to 10000", and
// ", or <other>" when it has another form.
std::string sitetypedform(const SiteRange& r);

// The value `read` from the typed `text` when there is one and a site can take it; otherwise
// the error box of the refused text ("'<text>' is not <what>: type <sitetypedform>."; a blank
// text only when `blank` says so) and nothing.
std::optional<double> typedsitevalue(std::string_view text, std::optional<double> read,
                                     const SiteRange& r, BlankText blank);

}  // namespace gn
