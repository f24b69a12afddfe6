// Refreshes of what depends on the scene triangle set: the scene cut at the view point,
// the shadows and the sky masks. Not built yet: each does nothing for now.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Placeholder: will recompute the viewpoint cut mesh; does nothing yet.
void updatemesh0(hg::Handle hfig);
// Placeholder: will recompute and redraw the shadows; does nothing yet.
void updateshadows(hg::Handle hfig);
// Placeholder: will recompute the sky masks in `mode`; does nothing yet.
void updatemasks(hg::Handle hfig, const std::string& mode);

}  // namespace gn
