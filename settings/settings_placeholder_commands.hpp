// The window colour picker and the camera modes are not built yet: these entry points let
// the main window's commands call them and do nothing yet.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// A background colour chosen by the user, [] when none; gives none yet.
rt::Value setcolor(hg::Handle hfig);
// Puts the 3D camera into a mode; does nothing yet.
void updatecamera(hg::Handle hfig, const std::string& mode);

}  // namespace gn
