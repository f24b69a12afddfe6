// The shadow, mask and map refreshes that the sun chart calls. They do nothing yet: the
// shadows, masks and maps are not built. Each takes the main window.
#pragma once

#include <string_view>

#include "platform/graphics/callback.hpp"

namespace gn {

// Shadows of the scene for the current sun; `force` computes them even with NoUpdates on.
void updateshadows(hg::Handle hfig, bool force = false);
// Sky masks of the sun chart; mode "none", "fast", "exact" or "force".
void updatemasks(hg::Handle hfig, std::string_view mode);
// Forgets the computed maps, and the values at points.
void resetmaps(hg::Handle hfig);
void resetvalues(hg::Handle hfig);

}  // namespace gn
