// Automatic colour limits: the range of the indexed colour data that an axes' visible
// children map through the colour map (scaled mapping). The model computes them, so that
// get(ax, "CLim") answers what the renderer draws with.
#pragma once

#include <array>
#include <optional>

#include "platform/graphics/callback.hpp"

namespace hg {

// Lowest and highest finite indexed colour value an object maps through CLim; nothing when
// it takes no colour from the map that way (true colours, direct mapping, shapes that do
// not fit its geometry).
std::optional<std::array<double, 2>> scaled_color_range(Handle h);

// The colour limits an axes shows while CLimMode is auto: the range over its visible
// patches, surfaces and images; [0 1] without such data; [v-1 v+1] for a single value v.
std::array<double, 2> automatic_color_limits(Handle ax);

}  // namespace hg
