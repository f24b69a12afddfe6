// The key action of a box that any key closes or answers.
#pragma once

#include <functional>
#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// A KeyPressFcn that runs `act` for any key but a modifier pressed alone (Shift, Control, Alt,
// AltGr, Super, Caps Lock): such a key only modifies the one that follows, so that Alt+F4 on
// the box reaches the window manager for the box, not for the window below it.
hg::Callback onanykey(std::function<void()> act, std::string label);

}  // namespace gn
