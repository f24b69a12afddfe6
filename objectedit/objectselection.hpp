// The selected object of a main window: at most one, raised and outlined in the plan, shown in
// 3D, its triangles out of the scene triangle set (for the kinds that cast shadows) so that
// its own shadows and mask can be refreshed alone while it is edited, and in one of its edit
// modes (`modes` of its record): the mode's read-out, control points or rotation marker, and
// the shadow copy of its resting place.
#pragma once

#include <cmath>

#include "platform/graphics/callback.hpp"

namespace gn {

// Selects the object of plan patch ho in the main window that holds it; NaN: the object
// whose callback runs, in the current figure. Ends the previous selection first; does
// nothing while a drawing tool runs.
void setmodeobject(hg::Handle ho = NAN);
// Ends the selection of hfig (the current figure when NaN): the object goes back to its
// layer and, when active, its triangles back into the scene, which is then recomputed.
void unselectobject(hg::Handle hfig = NAN);
// What a selection does to the scene triangle set, for an object of a kind that casts shadows
// (nothing for the others): its triangles taken out, and put back as its record then holds
// them when it is active. For bulk work that edits an object whose selection a drawing tool
// refused, so that the set follows its record all the same.
void takeoutofscene(hg::Handle hfig, hg::Handle ho);
void putbackinscene(hg::Handle hfig, hg::Handle ho);
// Enters the mode stored in the selected object's record (hfig: the current figure when NaN).
void initmodifyobject(hg::Handle hfig = NAN);

// What a selection shows, taken away: read-outs back to "none" and "--" and enabled, no
// rotation marker, no control points, no mode menu items.
void clearselectionmarks(hg::Handle hfig);
// Deletes the marks of a selection tagged `tag` ("controlpoints", "shadowcopy", the drag
// outline) among the children of plan axes ax, found without reading the plan's objects.
void deletemarks(hg::Handle ax, const char* tag);

}  // namespace gn
