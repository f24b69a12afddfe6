// The isochronal and perspective windows are not built yet: the main window refreshes them
// through these entry points, which do nothing yet.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Opens, or recomputes and redraws, the isochronal window of main window hfig.
void isochrone(hg::Handle hfig);
// Opens, or recomputes and redraws, the perspective window of main window hfig.
void perspective(hg::Handle hfig);

}  // namespace gn
