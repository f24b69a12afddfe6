// How many points the skyline's outline is drawn with: each segment is densified to about one
// point per degree of azimuth. The file reader bounds a skyline by this count and the sun
// chart draws with the same steps.
#pragma once

#include <cstddef>

#include "platform/runtime/matrix.hpp"

namespace gn {

// The most points a skyline's outline may have once densified: a horizon drawn at one point
// per degree takes 361, so this leaves room for a detailed outline (or a few dozen full turns)
// while a model file cannot make the sun chart draw millions.
inline constexpr std::size_t kSkylineMaxPoints = 10000;

// Steps of the segment from azimuth a1 to a2 (degrees): ceil(a2 - a1), 1 for less than a degree
// backwards or none at all, -1 (no segment drawn) for a degree or more backwards or an azimuth
// that is no number.
double skylinesteps(double a1, double a2);

// The points of the outline of skyline P (n x 2 [azimuth elevation]) once densified, without
// the horizon circle: the sum over its segments of their steps + 1. 0 for fewer than 2 rows.
double skylineoutlinepoints(const rt::Matrix& P);

}  // namespace gn
