// The temporary edit field laid over a value button: the user types a value and presses
// Return; the field's text reaches the window's application data key "temp" when the field
// goes. Escape (through the window's dispatcher) cancels: "temp" is then left empty.
#pragma once

#include <optional>
#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Creates the field exactly over `hb`, in `hb`'s window, holding a single blank.
hg::Handle createtempeditbutton(hg::Handle hb);
// The same field in `parent` at `position` (pixels [left bottom width height]).
hg::Handle createtempedit(hg::Handle parent, const rt::Value& position);
// True while a temporary edit field of `fig` is open.
bool tempeditopen(hg::Handle fig);

// Deletes the temporary edit fields of `fig` without applying them: "temp" is left empty.
void canceltempedit(hg::Handle fig);

// The value typed into a temporary edit field laid over `hb` of window `fig`, which first
// shows `shown`. Waits (the event loop runs) until the field goes; nothing when the text is
// empty or the field was cancelled. When `fig` is closed meanwhile, the text goes with it and
// the callback that asked ends there (hg::WindowClosed): nothing more runs on the closed window.
std::optional<std::string> typedvalue(hg::Handle fig, hg::Handle hb, const std::string& shown);
// The same with the field at `position` of `fig` (pixels), 40 by 20 centred on a pointer say.
std::optional<std::string> typedvalueat(hg::Handle fig, const rt::Value& position,
                                        const std::string& shown);

}  // namespace gn
