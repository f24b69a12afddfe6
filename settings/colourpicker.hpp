// The program's own colour picker "Set ... color": sliders and number boxes for red, green
// and blue in 0..255, the six-digit hexadecimal code, 48 fixed Windows colours, and apply,
// update, undo and redo. There is no OK or Cancel: closing returns the colour shown.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Opens the picker on the targets (objects of one type: line, axes, figure, light, text,
// uicontrol, patch, rectangle or surface), waits until it closes and returns the colour it
// showed then (1 x 3). [] when no target is alive, the targets differ in type, the type has
// no colour the picker edits, or its colour is a name such as "none" (the console says why).
rt::Value setcolor(const std::vector<hg::Handle>& targets);
rt::Value setcolor(hg::Handle target);
// The picker's own callbacks: "set" (a control), "keyboard" (a key), "quit" (close box).
void setcolor(const std::string& action);

// Six upper-case hexadecimal digits of a colour, two per component (0..1 times 255,
// rounded), red first: white is FFFFFF.
std::string hexcolour(const std::array<double, 3>& c);
// The colour of a six-digit code in either case; nothing when a character is not a
// hexadecimal digit. The length is the caller's to check.
std::optional<std::array<double, 3>> readhexcolour(const std::string& text);
// The 48 fixed Windows colours of the picker, 0..255, eight a row.
rt::Matrix pickerwindowscolors();

}  // namespace gn
