// What of the sun chart and of the sun-dependent controls is shown: the chart's display
// flags, and the sun as a whole switched on or off.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Cardinal labels and axis lines by their flags; the sun marker and the six sun-path
// groups of StereoHandles by the projection type and the path flags; label size.
void updatestereo(hg::Handle hfig);
void updatestereo();

// The sun is active when ActiveSun is set and the projection is "stereography": read-outs,
// date and time controls and shadows live, marker yellow (and the shadows recomputed);
// otherwise hidden or disabled, marker grey.
void updatesun(hg::Handle hfig);
void updatesun();

}  // namespace gn
