// The background colour of the main window's views. It does nothing yet: the colour
// settings are not built.
#pragma once

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Applies the background colour to the plan and 3D axes and to the object outlines.
void changebackgroundcolor(hg::Handle hfig, const rt::Value& colour);

}  // namespace gn
