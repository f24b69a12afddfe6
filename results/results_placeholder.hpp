// What the model file reader asks of the result tools. Not built yet.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

void exportmapresults(hg::Handle hfig);

}  // namespace gn
