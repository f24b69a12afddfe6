// The export of map results is not built yet: its entry point does nothing yet.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

void exportmapresults(hg::Handle hfig);

}  // namespace gn
