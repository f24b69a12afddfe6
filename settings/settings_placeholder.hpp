// The graphic settings, colour palette, custom views and skyline windows are not built yet:
// these entry points exist so that the main window's dispatcher can route to them, and do
// nothing yet.
#pragma once

#include <string>

namespace gn {

void graphicsettings(const std::string& action);
void editcolors(const std::string& action);
void customviews(const std::string& action);
void editskyline(const std::string& action);

}  // namespace gn
