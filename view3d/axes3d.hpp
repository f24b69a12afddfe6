// The 3D axes shared by the main window and the 3D windows: the view-point marker, the
// fixed zenith light, the sun light and the empty shadow and sharp-edge patches that later
// code finds by tag; the sun light's placement and the view-point marker's drawing.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Creates the axes "axes3D" in hfig with their line, two lights and five patches; the
// camera stays fixed on the 40 m square around the origin. Returns the axes.
hg::Handle createaxes3d(hg::Handle hfig);
// Puts the sun light (handles.light) on the sun direction from the view point.
void updatelight(hg::Handle hfig);
void updatelight();  // the current window
// Draws the view-point marker (handles.viewpoint3D) when ViewPoint3D is on, else hides it.
void showviewpoint3d(hg::Handle hfig);
void showviewpoint3d();  // the current window
// The 3D axes ax seen from above, y upward, the camera fixed and framed on the objects and
// measuring meshes (a window without any keeps its framing); then drawn.
void viewfromtop3d(hg::Handle ax);

}  // namespace gn
