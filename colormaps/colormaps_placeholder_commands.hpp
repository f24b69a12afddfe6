// The colour chooser of new objects and the colour-map editor are not built yet: these entry
// points let the main window's commands call them and do nothing yet.
#pragma once

#include "platform/runtime/value.hpp"

namespace gn {

// A colour (1 x 3, 0..1) chosen by the user, [] when none; gives none yet.
rt::Value selectcolor();
// Edits the colour map of the calling window; does nothing yet.
void ccolormap();

}  // namespace gn
