// The plan view's own objects (grid, axis lines, view point, rotation and glue points) are
// not built yet. createaxes2d gives the main window a bare plan axes tagged "axes2D" so that
// the window can be laid out, with the two empty plan shadow patches the shadows fill.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

hg::Handle createaxes2d(hg::Handle hfig);

}  // namespace gn
