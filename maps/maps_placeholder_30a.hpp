// The site altitude and the values at points are not built yet: the main window's keys and
// the period editor call them through these entry points, which do nothing yet.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Asks for the ground altitude of window hfig: does nothing yet.
void setaltitude(hg::Handle hfig);
// A new value at the view point; with a mode ("update") every value point again: does
// nothing yet.
void computevalueatpoint(hg::Handle hfig);
void computevalueatpoint(hg::Handle hfig, const std::string& mode);
// Re-labels the value points with hours of sun (type 1) or energy, as daily means when
// imean is 1: does nothing yet.
void changevaluetype(hg::Handle hfig, double type, double imean);

}  // namespace gn
