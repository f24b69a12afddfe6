// Saved views are not built yet: these entry points let the main window's commands call
// them and do nothing yet.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Applies the saved view of that name to the plan and, or, the 3D view.
void applyview(const std::string& name, hg::Handle hfig);
// Opens the dialog that saves the current view of the current window.
void savecustomview();

}  // namespace gn
