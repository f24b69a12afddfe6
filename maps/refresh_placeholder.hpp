// Shadows, sky masks, the view-point cut and values at points are not computed yet: these
// refresh entry points exist so that the main window calls them where it must, and do
// nothing yet.
#pragma once

#include <cmath>
#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

void updateshadows(hg::Handle hfig, const std::string& mode = {});
void updatemasks(hg::Handle hfig, const std::string& mode, hg::Handle ho = NAN);
void updatemesh0(hg::Handle hfig, const std::string& mode = {});
void resetvalues(hg::Handle hfig);
void resetmaps(hg::Handle hfig);
// A value-at-point marker at (x, y) with its values (a model file's "ValueAtPoint" objects).
void createvalueatpoint(hg::Handle hfig, double x, double y, const rt::Value& values,
                        const std::string& mode);

}  // namespace gn
