// The modal "Graphic properties" dialog of the main window: on three tabs ("projection",
// "2D view", "3D view") it edits the display options of the main window. Every change is
// written at once and redraws what depends on it; closing keeps everything.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// "init": builds the dialog on the current window (the main window), shows it and returns
// when it is closed. "select": the control that called back; "keyboard": a key in the
// dialog. Any other action does nothing.
void graphicsettings(const std::string& action);

// Refreshes the dialog `dlg` from its main window's keys.
void UpdateButtonsGS(hg::Handle dlg);

}  // namespace gn
