// The editor's main window: built hidden with its complete default state (record, three
// views, tool bar, bottom bar, frames, sliders, handle table) and drawn once.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Builds a new, hidden, current main window and returns it. Without the icon library no
// window is made and rt::RuntimeError is raised (the library loader has told the user).
hg::Handle createmainwindow();

}  // namespace gn
