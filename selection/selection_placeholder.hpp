// The object list window and the pick of the objects under the pointer are not built yet:
// their entry points do nothing yet.
#pragma once

#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

void listselection();
// The window on the given objects (plan patches).
void listselection(const std::vector<hg::Handle>& hsel);
// Called on a right press on the empty plan, instead of a view drag.
void objectsunderpointer();

}  // namespace gn
