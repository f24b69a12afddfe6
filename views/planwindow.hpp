// The separate plan window: the scene of a main window (or of a model file) seen from above
// in a window of its own, a snapshot of the records and settings at opening. It shows the
// objects' outlines, the value markers, the compass, the plan shadow and a title; its plan
// can be moved and zoomed by drags, and a few keys change what it shows.
#pragma once

#include <functional>
#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// No argument: a window on the current main window, or, when no main window is current, on
// a model file chosen in the open dialog. With a model file's path: a window on that file.
// With an action word: that action of the window whose callback runs.
void gnomara2d();
void gnomara2d(const std::string& arg);

// Builds a plan window on the current main window, or on a model's variables (the file's
// propF, propOBJ and prop2D) read from `file`.
hg::Handle Init2D();
hg::Handle Init2D(const std::string& file, const rt::Value& model);

// The refresh after a resize: background colours, one limit widened to the window's shape,
// background patch and title.
void updatefigure2d(hg::Handle hfig);

// The plan shadow of the window's own record: the cut mesh cast along the sun onto the
// view point's plane, at the shadow level.
void updateshadows2d(hg::Handle hfig);

// Registers the dispatcher "gnomara2d". `xyaxes` lays a window's axis lines through its
// origin across its limits (the main window's refresh of them).
void register_gnomara2d(std::function<void(hg::Handle)> xyaxes);

}  // namespace gn
