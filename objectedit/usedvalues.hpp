// The heights and altitudes the user has typed, remembered by the main window (UsedHeights,
// UsedElevations: ascending distinct values, saved with the model) for the quick menus of the
// object properties dialog.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Adds va to UsedHeights ("height") or UsedElevations ("elevation"); any other list name, or
// a value that is not finite, changes nothing.
void addtousedvalues(hg::Handle hfig, const std::string& type, double va);

}  // namespace gn
