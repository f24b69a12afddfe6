// The scene cut at the height of the view point: the obstacles that can hide the sky from
// the view point and that shade its horizontal plane, kept in the main window's keys X0, Y0,
// Z0, Faces0, Fnormals0 and FaceColors0.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Rebuilds the six keys from the scene triangle set and ViewPointPosition. While NoUpdates
// is on, nothing happens unless `mode` is given (the callers pass "force").
void updatemesh0(hg::Handle hfig, const std::string& mode = {});

}  // namespace gn
