// The plan view's own objects (grid, axis lines, view point, rotation and glue points) are
// not built yet. createaxes2d gives the main window a plan axes tagged "axes2D", with only
// its two shadow patches, so that the window can be laid out and the sun switched.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

hg::Handle createaxes2d(hg::Handle hfig);

}  // namespace gn
