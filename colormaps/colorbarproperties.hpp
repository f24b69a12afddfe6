// The modal dialog "Colorbar properties": a live editor of the colour-bar settings
// (`ColorBarProperties`) of the window that was current when it opened. Every change is
// stored at once and the window's bar redrawn; nothing is undone on closing.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Opens the dialog for the current figure and returns when it is closed. On closing, the
// settings of a separate 3D window are copied to its main window.
void cbproperties();
// "set": a control, menu item or key of the dialog (the callback "cbproperties('set')").
// Any other action does nothing.
void cbproperties(const std::string& action);

// Registers "cbproperties" with the callback router (done by the functions above as well).
void register_cbproperties();

}  // namespace gn
