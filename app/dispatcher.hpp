// The editor's dispatcher: every callback string "gnomara('Action')" of the main window and
// of several of its dialogs comes here, and pointer drags are installed and ended here.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"
#include "ui/renderers.hpp"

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


// The release action ("endmoveSUN") of the drag whose motion callback is `motion`
// ("gnomara('moveSUN')"), the action names matched exactly; empty when `motion` is no drag
// that a release action ends (the idle read-out, the rubber band of the multiple selection).
std::string dragreleaseaction(const std::string& motion);

// Installs on window fig the motion callback of the drag whose motion action is `motion`
// ("Move2D") and the release callback that ends it. An action that is no drag is refused with
// an error and changes nothing.
void installdrag(hg::Handle fig, const std::string& motion);

// Registers gnomara with the callback router under its name.
void register_gnomara();

}  // namespace gn
