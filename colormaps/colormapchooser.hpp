// The colour-map chooser "Select color map": one button per map of the library, showing the
// map; a click applies that map at once to the target window, which the chooser keeps until
// it is closed (Esc or the close box).
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Opens the chooser for target window h and returns when it is closed. No window (only the
// library's console line) when the library is empty or unreadable; with a single map, the
// console line "Only one color map available." and no window.
void selectcmap(hg::Handle h);
// The same for the figure whose callback is running; nothing outside callbacks.
void selectcmap();
// "set": a click on a map button or a key in the chooser (the callback "selectcmap('set')").
// Any other action does nothing.
void selectcmap(const std::string& action);

// Registers "selectcmap" with the callback router (done by the functions above as well).
void register_selectcmap();

}  // namespace gn
