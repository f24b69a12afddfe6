// The copy of a 3D window's settings to the other 3D windows of its main window (key F4).
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Gives the camera of 3D window hfig to every other open 3D window of its main window; when
// it shows a map, its value type, mean mode, colour map and colour-bar settings (with its
// present colour limits fixed) go to itself and to each of those windows that shows a map of
// the same projection. A window without a main window, or alone on it, changes nothing.
void copyproperties3d(hg::Handle hfig);

}  // namespace gn
