// The graphic settings, colour palette, custom views and skyline windows are not built yet:
// these entry points exist so that the main window's dispatcher can route to them, and do
// nothing yet.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

void graphicsettings(const std::string& action);
void editcolors(const std::string& action);
void customviews(const std::string& action);
void editskyline(const std::string& action);
// Applies the background colour to the plan and 3D axes and to the object outlines.
void changebackgroundcolor(hg::Handle hfig, const rt::Value& colour);

// A background colour chosen by the user, [] when none; gives none yet.
rt::Value setcolor(hg::Handle hfig);
// Puts the 3D camera into a mode; does nothing yet.
void updatecamera(hg::Handle hfig, const std::string& mode);

}  // namespace gn
