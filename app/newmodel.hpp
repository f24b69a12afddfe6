// Ending a scene or its windows: a new, empty model in the same main window (every setting
// kept), and the closing of the windows that belong to a main window.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Begins a new model in hfig: offers to save unsaved changes ("Save model before
// initializing?"), then removes every object and empties the scene triangle set. 0 when
// done, 1 when the user stopped it (Cancel, or a save that did not happen). With `noquestion`
// the question is never asked.
double reinit(hg::Handle hfig, bool noquestion = false);

// Closes the projection windows of hfig, asks before closing its separate sky-chart, plan
// and 3D windows, and closes hfig itself unless `keepmain`.
void deleteallwindows(hg::Handle hfig, bool keepmain = false);

}  // namespace gn
