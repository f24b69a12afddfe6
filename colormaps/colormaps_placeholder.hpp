// The colour bar, its properties window and the colour picker are not built yet: these
// entry points exist so that the main window's dispatcher can route to them, and do nothing.
#pragma once

#include <string>

namespace gn {

void cbproperties(const std::string& action);     // does nothing yet
void gnomaracolorbar(const std::string& action);  // does nothing yet
void selectcolor(const std::string& action);      // does nothing yet

}  // namespace gn
