// The one road by which an object's geometry or colour changes: an edit operation (a name and
// its value) applied to one object of a main window. The kind of the object is the tag of its
// plan patch; each kind takes some of the operations and ignores the others.
//
//   "move" [dx dy]          "rotate" 2 x 2 [cos a sin a; -sin a cos a] about centreRotation
//   "rotatex" degrees       "lift" new altitude      "height" new height
//   "width" metres          "size" element size      "retrait" offset of a measuring mesh
//   "drawresize" n x 2 outline                       "windows" list of openings
//   "color" [r g b]
//
// The operations never touch the scene triangle set: they are meant for the selected object,
// whose triangles are out of it. Every call, even one that changes nothing, refits the 3D
// axes and marks the model as changed.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

void updateselectedobject(hg::Handle h, const std::string& prop, const rt::Value& value,
                          hg::Handle hfig);
// On the current figure, which becomes the main window of the edit.
void updateselectedobject(hg::Handle h, const std::string& prop, const rt::Value& value);

// Turns object h by `degrees` counter-clockwise seen from above about its centreRotation
// ("rotate") and adds the angle to its orientation `alpha`, which its openings, its picture
// and a solar panel's rebuilding read: the one turn of drags, typed angles and the dialog.
void turnobject(hg::Handle h, double degrees, hg::Handle hfig);

// One kind's operation without the refresh of shadows and masks (a group moves its members
// so); false when the kind does not take the operation or is not one of these.
bool updatememberobject(hg::Handle h, const std::string& prop, const rt::Value& value,
                        hg::Handle hfig);

}  // namespace gn
