// The resets of computed values and maps are not built yet: these entry points exist so
// that the main window calls them where it must, and do nothing yet.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

void resetvalues(hg::Handle hfig);
void resetmaps(hg::Handle hfig);
// A value-at-point marker at (x, y) with its values (a model file's "ValueAtPoint" objects).
void createvalueatpoint(hg::Handle hfig, double x, double y, const rt::Value& values,
                        const std::string& mode);

}  // namespace gn
