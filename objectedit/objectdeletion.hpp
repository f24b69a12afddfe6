// Deletion of one scene object with what belongs to it: the measuring meshes a panel or prism
// carries go with it; a mesh frees its slot in its carrier's lists.
#pragma once

#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// ho in main window |hfig|; a negative hfig asks the user first. A dead handle does nothing.
void deleteobject(hg::Handle ho, hg::Handle hfig);
// Every live object of the list in main window hfig, without asking (handles that died with
// an object deleted before them are passed over); their triangles leave the scene set in one
// pass, and the scene and the objects menu are refreshed once, after the last.
void deleteobjects(const std::vector<hg::Handle>& objects, hg::Handle hfig);
// The selected object of the current figure, after asking.
void deleteobject();

}  // namespace gn
