// The sun paths of the stereographic sun chart for one latitude: the day paths of seven
// declinations spread over the year and the 24 hour lines, each drawn as a dotted full
// extent, a solid visible part and a label.
#pragma once

#include <array>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "solar/chartgeometry.hpp"
#include "solar/hourline.hpp"

namespace gn {

// The six groups, in this order: dotted day paths, visible day paths, date labels, dotted
// hour lines, visible hour lines, hour labels.
using SunPathGroups = std::array<std::vector<hg::Handle>, 6>;

// Replaces the paths of the chart axes hax (every object tagged "trajectoiresSolaires")
// with those of latitude alpha (degrees).
SunPathGroups stereotrajectoiressolaires(double alpha, hg::Handle hax);

// The declinations of the day paths (23.5 cos(k pi/6), k = 0..6) and the hour angles of
// the hour lines (-165, -150, ..., 180), shared with the compass's miniature.
std::vector<double> sunpathdeclinations();
std::vector<double> sunpathhourangles();

// The visible part of a day path (361 points along an arc, the chord's two ends for a
// straight path) and of an hour line (points about 0.001 apart along an arc, the two ends
// of a straight one); no points when nothing is visible.
struct PathPoints {
  std::vector<double> x, y;
};
PathPoints visibledaypath(const ParallelImage& p);
PathPoints visiblehourline(const HourLine& m);

}  // namespace gn
