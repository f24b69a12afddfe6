// The "Multiple selection" window: given objects of one main window in a 3D preview of their
// own, checked one by one or kind by kind from the objects menu, acted on (activation,
// visibility, focus, colours, STL export, deletion) or switched into the copy phase that moves, turns or copies the checked ones.
#pragma once

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Opens a new window on these plan patches of main window hfig. With one text:
// "StartRZM", "Set", "Keyboard" of the current window, "cmap" `ColormapVM`; anything else does
// nothing.
void visumulti(const rt::Value& hsel, hg::Handle hfig);
void visumulti(const rt::Value& action);
void register_visumulti();

// The check marks, kind items and preview copies (selection phase) or the copy settings
// (copy phase) shown from the window's record.
void UpdateButtonsVM(hg::Handle fig);

// The colours of the map just chosen in the colour-map chooser, dealt out at random to the
// checked objects of the solid kinds of the window the chooser serves (two at least).
void ColormapVM();

}  // namespace gn
