// The sun shadows of the main window: the scene's shadow on the ground and its solid shadows
// in the 3D view, the shadow of the cut scene on the view point's plane in the plan view, and
// the same three for the object being edited, tinted with its colour.
#pragma once

#include <string>

#include "mesh/shadowcast.hpp"  // the casting the shadows are drawn from
#include "platform/graphics/callback.hpp"

namespace gn {

// Redraws the six shadow patches. While NoUpdates is on, nothing happens unless `mode` is
// given (the callers pass "force"). A sun that is not above the horizon casts no shadow.
void updateshadows(hg::Handle hfig, const std::string& mode = {});
void updateshadows();  // the current window

}  // namespace gn
