// The colour-map editor window is not built yet: its entry point exists so that the
// windows' "Edit color map" commands can route to it, and does nothing.
#pragma once

namespace gn {

// Opens the colour-map editor on the colour map of the calling window: does nothing yet.
void ccolormap();

}  // namespace gn
