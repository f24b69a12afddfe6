// The list of keys that "?" shows, and the expert keys of the main window, which act only
// while the environment variable GNOMARA_SPECIAL_KEYS enables them.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// The entries of the "Available keys" window, in order, separators included.
const std::vector<std::string>& keyhelplines();
// Shows them in the help window "Available keys".
void showkeyhelp();

// Whether the character code is one of the eight expert keys.
bool isexpertkey(int code);
// Runs the expert key of that code on main window hfig when the expert keys are enabled
// (read anew at each press); otherwise nothing happens and nothing is said.
void expertkey(int code, hg::Handle hfig);

}  // namespace gn
