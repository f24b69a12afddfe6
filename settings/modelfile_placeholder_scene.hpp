// What the model file reader asks of the display settings. Not built yet.
#pragma once

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Placeholder: will repaint the views in the background colour `colour`; does nothing yet.
void changebackgroundcolor(hg::Handle hfig, const rt::Value& colour);

}  // namespace gn
