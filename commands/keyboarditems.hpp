// Menu items that stand for keys: "KF" and a character code, or "KE" and a key name.
#pragma once

#include <string>

#include "commands/commandcontext.hpp"

namespace gn {

bool iskeyboarditem(const std::string& tag);
// Runs the key of the item as pressing it would, then marks the model modified; an item
// with nothing usable after its prefix does nothing.
void runkeyboarditem(const CommandContext& c);

}  // namespace gn
