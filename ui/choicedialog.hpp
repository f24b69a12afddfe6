// A modal grid of buttons, one per entry of a list, under a heading: the user picks one.
#pragma once

#include <string>

#include "platform/runtime/value.hpp"

namespace gn {

// `choix` is a cell list of n texts, `couleurs` (optional, empty = none) a cell list of n
// RGB rows. Returns the number (1..n) of the button pressed; 1 at once for a list of one;
// 0 when the window was closed or a key pressed; -1 for unusable arguments; -2 when the
// buttons do not fit on 90 % of the screen.
int choixmultiple(const std::string& titre, const rt::Value& choix,
                  const rt::Value& couleurs = rt::Value());

}  // namespace gn
