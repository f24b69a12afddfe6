// The six structured keys of the main window's record, built field by field with their
// defaults (the order of the fields is the order in which they are written to model files).
#pragma once

#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

rt::Value colorbarproperties_default();
rt::Value period_default();
rt::Value isochronalproperties_default();
// `colormap` is the window's default colour map, which the energy window starts with.
rt::Value energyevolutionproperties_default(const rt::Matrix& colormap);
rt::Value lastcopyoperation_default();
rt::Value perspectiveproperties_default();

}  // namespace gn
