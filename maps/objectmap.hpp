// The map of one object: a measuring mesh or a solar panel carrying a map, computed by the
// driver of the main window's projection, stored on the object and shown on its 3D patch.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// hm: the plan patch of the map object. 0 when the map was computed or there was nothing to
// compute now (inactive object, empty scene, carrier switched off or being edited); 1 when
// the driver returned no values: a box that names the map says the user stopped it, or why it
// failed. The object and its 3D patch keep their former values then.
int updatemap(hg::Handle hm);

}  // namespace gn
