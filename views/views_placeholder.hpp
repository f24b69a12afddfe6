// The plan view is not built yet. createaxes2d gives the main window a plan axes tagged
// "axes2D" (which passes presses on the empty plan to the window) with its white background
// patch (the window key `patch2D`), bare stand-ins of the objects the main window refreshes
// and drags (grid, axis lines, view point, rotation point, glue point) and its two shadow
// patches, so that the window can be laid out, its refreshes have their targets and the sun
// can be switched; the other entry points do nothing yet.
#pragma once

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

hg::Handle createaxes2d(hg::Handle hfig);
// Fits the plan's background patch to the plan limits, enlarged by 1.01 about their centre.
void updatepatch2d(hg::Handle hfig);
// Opens the separate sky-chart window of the current main window: does nothing yet.
void gnomara1d();

// Opens a separate plan window on the current main window: does nothing yet.
void gnomara2d();
// Frames the plan of window hfig on all its objects: does nothing yet.
void focuson2d(hg::Handle hfig);
// Frames the plan of window hfig on the objects of these plan patches: does nothing yet.
void focuson2d(hg::Handle hfig, const rt::Value& patches);

}  // namespace gn
