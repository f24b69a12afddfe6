// What the model file reader asks of the result tools. Not built yet.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Placeholder: will tie the measuring meshes again to their real objects by name; does
// nothing yet.
void updaterealmeshes(hg::Handle hfig);

void exportmapresults(hg::Handle hfig);

}  // namespace gn
