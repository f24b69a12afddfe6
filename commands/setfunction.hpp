// The commands of the main window's tools, menu items, sliders and read-outs: the control
// whose callback runs tells the command by its tag.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Carries out the command of the control whose callback runs, on the current window.
void setfunction();
void setfunction(hg::Handle hfig);

// The command alone, without the button refresh; tells whether the refresh follows it.
bool carryoutcommand(hg::Handle hfig);

}  // namespace gn
