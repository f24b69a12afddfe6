// The configuration window "GNOMARA configuration": the user's three working folders, the
// file association and the import and export of the town and colour-map database.
#pragma once

#include <string>

namespace gn {

// Opens a new configuration window (after the start-up check) and returns once it is shown.
void config();

// The window's callback actions, compared without regard to case: "set" (a control, menu
// item, tool or key) and "close" (a close request). Any other action prints
// "Unknown argument %s for function config ...".
void config(const std::string& action);

// Registers "config" with the callback router (the functions above do it as well).
void register_config();

}  // namespace gn
