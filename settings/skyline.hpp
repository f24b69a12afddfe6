// The skyline on the sun chart: the ring of sky between the site's skyline and the horizon
// circle, drawn as one grey polygon in the chart's stereographic geometry.
#pragma once

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// Depth of the skyline polygon: inside the chart's depth range, above its background square
// and below the masks, lines and markers.
inline constexpr double kSkylineDepth = -999.5;

struct SkylinePolygon {
  rt::Matrix faces;     // 1 x N: the vertex numbers 1..N
  rt::Matrix vertices;  // N x 3: chart x, y and the depth
};

// The polygon of the skyline P (n rows of azimuth, elevation in degrees): the outline,
// densified to about one point per degree of azimuth, then the horizon from 360 down to 0
// degrees. A segment that runs less than 1 degree backwards gives its two ends; one that
// runs 1 degree or more backwards gives nothing. Fewer than two rows, or an outline of more
// than kSkylineMaxPoints points once densified, give no polygon.
SkylinePolygon skylinepolygon(const rt::Matrix& P);

// The skyline of a new main window: (0, 20), (90, 50), (180, 35), (270, 60), (360, 20).
rt::Value initialskyline();

// After a model is read into main window hfig: its skyline is drawn when it is one the user
// set (not the new window's), so that a model opens looking as a new window does until its
// skyline was edited; otherwise the chart shows none, as in a new window.
void showopenedskyline(hg::Handle hfig);

// Sets the faces and vertices of the skyline patch ("maskSL") of main window hfig from its
// key `Skyline`. A skyline of fewer than two points, or one that is not a table of two
// columns, empties the patch.
void updateskyline(hg::Handle hfig);

}  // namespace gn
