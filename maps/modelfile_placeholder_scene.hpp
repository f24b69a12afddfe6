// The forced refreshes and the value markers that the model file operations ask of the map
// computation. Not built yet: each does nothing for now.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Placeholders: will recompute the cut mesh and the shadows in `mode` ("force": even while
// NoUpdates is 1); do nothing yet.
void updatemesh0(hg::Handle hfig, const std::string& mode);
void updateshadows(hg::Handle hfig, const std::string& mode);
// Placeholder: will make the value marker at (x, y) showing `values` (`mode` "create");
// does nothing yet.
void createvalueatpoint(hg::Handle hfig, double x, double y, const rt::Value& values,
                        const std::string& mode);

}  // namespace gn
