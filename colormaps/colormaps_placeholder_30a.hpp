// The colour-map chooser is not built yet: the main window's F5 key calls it through this
// entry point, which does nothing yet.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Lets the user pick a colour map for window h: does nothing yet.
void selectcmap(hg::Handle h);

}  // namespace gn
