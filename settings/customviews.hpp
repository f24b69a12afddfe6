// The modal "Custom views" dialog: the saved views of the main window (`SavedViews`),
// filtered by what they hold (plan limits, a camera, or both); a click applies a view, a
// double click also makes it current, so that it can be renamed or deleted.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// "" opens the dialog on the current window (the main window) and returns when it is
// closed; nothing opens when the window has no saved view. "set": an event of the dialog;
// "end": closes it. Any other action does nothing.
void customviews(const std::string& action);

// The names of the saved views that pass the filter (1 both, 2 plan limits, 3 camera),
// sorted by character codes.
std::vector<std::string> listedviews(const rt::Value& saved, int type);

}  // namespace gn
