// The window the program's small dialogs are built in.
#pragma once

#include <string>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// A dialog window: invisible while it is built, w x h pixels, named `name` and tagged `tag`,
// modal and of fixed size, with no menu bar, tool bar or figure number, in `colour`, and
// dropping the events that come while it is busy (busy action "cancel", not interruptible).
// `more` holds the window's own properties (renderer, keys, closing, ...), set after these.
hg::Handle modalwindow(const std::string& name, const std::string& tag, double w, double h,
                       const rt::Value& colour, const hg::PropList& more = {});

}  // namespace gn
