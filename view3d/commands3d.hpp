// What a 3D window does on its toolbar's push tools, on a resize and on a press on an object
// copy, and the background colour of a 3D window.
#pragma once

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The push tool whose callback runs: "print" saves a picture of window hfig (asking for the
// file), "editcolormap" opens the colour-map editor on it.
void setfunction3d(hg::Handle hfig);
// The resize handler: the background colour applied again, the colour bar redrawn for the
// new size, the title panel rewritten.
void updatefigure3d(hg::Handle hfig);
// A press on an object copy: a double click turns a panel, prism, STL model or plain solar
// panel between its filled look and an outline; any other press starts view navigation.
void editobject3d();

// Stores `colour` as the window's BackGroundColor and gives it to the window, its 3D axes and
// their axis lines; the view-point marker takes its foreground colour.
void changebackgroundcolor3d(hg::Handle hfig, const rt::Value& colour);

}  // namespace gn
