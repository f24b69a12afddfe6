// Shadows, sky masks, the view-point cut and values at points are not computed yet: these
// refresh entry points exist so that the main window calls them where it must, and do
// nothing yet.
#pragma once

#include <cmath>
#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

void updateshadows(hg::Handle hfig, const std::string& mode = {});
void updatemasks(hg::Handle hfig, const std::string& mode, hg::Handle ho = NAN);
void updatemesh0(hg::Handle hfig, const std::string& mode = {});
void resetvalues(hg::Handle hfig);
void resetmaps(hg::Handle hfig);

}  // namespace gn
