// The editor's dispatcher: every callback string "gnomara('Action')" of the main window and
// of several of its dialogs comes here, and pointer drags are installed and ended here.
#pragma once

#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The command of every control, tool and menu item that the command dispatcher acts on by
// its tag.
inline constexpr const char* kSetCommand = "gnomara('Set')";

// At most two arguments (the router raises the run-time error beyond that); no result.
// No argument opens a new main window; an action name runs its action; the path of an
// existing model file opens a main window on it; anything else prints " Unknown argument ".
void gnomara(const std::vector<rt::Value>& args);

// The window the root holds as current (the one last pressed, typed in or resized); NaN
// when there is none. Unlike gcf it never creates a window.
hg::Handle current_window();

// Registers gnomara with the callback router under its name.
void register_gnomara();

}  // namespace gn
