// The ground altitudes a site can take, in metres above mean sea level, and typed altitudes
// held to them. Every writer of a site's altitude (the town editor, the altitude box, the
// town lookup) and the model reader keep to this one range, so that a model keeps the
// altitude its site was given.
#pragma once

#include <optional>
#include <string_view>

#include "config/texthelpers.hpp"

namespace gn {

// Towns lie below the sea as well (the polders, Baku at -28 m); the lowest shore, the Dead
// Sea's, lies at about -430 m.
inline constexpr double kLowestAltitude = -500;
inline constexpr double kHighestAltitude = 10000;

// What a typed altitude must be, the range named.
inline constexpr TypedForm kTypedAltitude{"an altitude", "a number of metres from -500 to 10000"};

// True for an altitude from kLowestAltitude to kHighestAltitude (NaN is none).
bool sitealtitude(double a);

// The altitude `read` from the typed `text` when there is one and a site can take it;
// otherwise the error box of the refused text (kTypedAltitude; a blank text only when `blank`
// says so) and nothing.
std::optional<double> typedaltitude(std::string_view text, std::optional<double> read,
                                    BlankText blank);

}  // namespace gn
