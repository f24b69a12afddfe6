// The map of one object and the altitude dialog are not built yet: these entry points exist
// so that the mesh update window and the period editor call them where they must, and do
// nothing yet.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Placeholder: will compute and show the map of map object `hm`; returns 1 when the
// computation gave no values, 0 otherwise. Does nothing yet and returns 0.
int updatemap(hg::Handle hm);

}  // namespace gn
