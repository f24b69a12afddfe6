// The objects menu (context menu of the selected-object text "object") and the custom-view
// submenus of the views menu, rebuilt from the plan's objects and the saved views.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// One entry per object of each kind, sorted by name in character-code order, with the
// operations of its kind under it; check marks from the object's active, visible2D and
// visible3D.
void updateobjectsmenu(hg::Handle hfig);
void updateobjectsmenu();  // the current window
// The saved views (rows of SavedViews) under "Custom 2D views" (plan limits only), "Custom
// 3D views" (camera only) and "Custom 2D/3D views" (both).
void updateviewmenu(hg::Handle hfig);
void updateviewmenu();  // the current window

}  // namespace gn
