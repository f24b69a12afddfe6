// The colour picker "Select color": three rows of swatches (the colour circle, the palette
// owner's `ColorMapColors` and `WindowsColors`), opened centred on the pointer; one click
// returns that colour.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Opens the picker with the palettes of window h (of the current figure without h), waits
// until it is closed and returns the chosen colour (1 x 3, 0..1), or [] when it was closed
// without a choice (Esc, close box). A palette owner lacking either palette raises
// rt::RuntimeError and leaves no window.
rt::Value selectcolor(hg::Handle h);
rt::Value selectcolor();

// "set": a swatch click or a key press in the picker (the callback "gnomara('SetSCO')").
// Any other action does nothing. Gives [].
rt::Value selectcolor(const std::string& action);

}  // namespace gn
