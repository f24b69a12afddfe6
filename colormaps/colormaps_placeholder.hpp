// The colour bar, its properties window and the colour picker are not built yet: these
// entry points exist so that the main window's dispatcher can route to them, and do nothing.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

void cbproperties(const std::string& action);     // does nothing yet
void gnomaracolorbar(const std::string& action);  // does nothing yet
void selectcolor(const std::string& action);      // does nothing yet

// A colour (1 x 3, 0..1) chosen by the user, [] when none; gives none yet.
rt::Value selectcolor();
// Edits the colour map of the calling window; does nothing yet.
void ccolormap();

// Lets the user pick a colour map for window h: does nothing yet.
void selectcmap(hg::Handle h);

}  // namespace gn
