// The separate plan window and the framing of the plan on its objects are not built yet: the
// main window's keys call them through these entry points, which do nothing yet.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Opens a separate plan window on the current main window: does nothing yet.
void gnomara2d();
// Frames the plan of window hfig on all its objects: does nothing yet.
void focuson2d(hg::Handle hfig);

}  // namespace gn
