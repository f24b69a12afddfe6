// The panel openings editor, the copy of objects, the prism conversion and the edits of
// solar panels and measuring meshes are not built yet: these entry
// points exist so that their callers can route to them, and do nothing yet.
#pragma once

#include <cmath>
#include <string>

#include "objectedit/dragtools.hpp"
#include "objectedit/editoperations.hpp"
#include "objectedit/objectdeletion.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

void panelwindows(const std::string& action);
void setwindowposition(const std::string& action);

// Prism to panels; a negative window handle asks the user first.
void convertprism(hg::Handle hs, hg::Handle hfig);

// Placeholder: will copy the object of plan patch ho in place under a new name.
void copyobject(hg::Handle ho, hg::Handle hfig);

// Placeholders: the edit operations of solar panels and of the horizontal, vertical and
// surface measuring meshes; true when the operation was applied (none is, yet).
bool UpdateSSpanel(hg::Handle h, const std::string& prop, const rt::Value& value, hg::Handle hfig);
bool UpdateSHmesh(hg::Handle h, const std::string& prop, const rt::Value& value, hg::Handle hfig);
bool UpdateSVmesh(hg::Handle h, const std::string& prop, const rt::Value& value, hg::Handle hfig);
bool UpdateSSmesh(hg::Handle h, const std::string& prop, const rt::Value& value, hg::Handle hfig);

}  // namespace gn
