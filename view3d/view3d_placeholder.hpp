// Parts of the 3D view window that are not built yet: these entry points exist so that the
// windows can call them, and do nothing yet.
#pragma once

#include <array>
#include <string>

#include "platform/graphics/callback.hpp"
// The axes fit and the illumination model are shared with the scene's object creators.
#include "ui/axesfit.hpp"

namespace gn {

// Applies the saved view of that name to the plan and, or, the 3D view.
void applyview(const std::string& name, hg::Handle hfig);
// Opens the dialog that saves the current view of the current window.
void savecustomview();

// Orbits the 3D camera of window hfig by d[0] degrees about the vertical and d[1] degrees in
// elevation: does nothing yet.
void rotatefunck3d(const std::array<double, 2>& d, hg::Handle hfig);
// Applies part `part` (2 the plan limits, 3 the camera) of the view called `name` saved in
// main window hhel to window hfig: does nothing yet.
void applyview(const std::string& name, hg::Handle hfig, int part, hg::Handle hhel);
// Asks a name and saves the present view of window cfig ("view2D" or "view3D") in main
// window hhel: does nothing yet.
void savecustomview(hg::Handle hhel, const std::string& type, hg::Handle cfig);

// What a separate 3D window calls of its later parts, each doing nothing yet: the title
// panel, the window's colour bar (made, deleted, redrawn for a new size) and the
// visibility map of the view point.
void updatetitle3d(hg::Handle hfig);
void colorbar3d(hg::Handle hfig, const std::string& action);  // "create", "delete", "refresh"
void visibility3d(hg::Handle hfig);
// The value labels of the window's maps: built ("" ), removed ("delete") or rebuilt when
// present ("update"); the frame-rate report; the camera and map settings copied to the other 3D windows of the same main window.
void updatedisplayvalues3d(hg::Handle hfig, const std::string& mode);
void getframerate3d(hg::Handle hfig);
void copyproperties3d(hg::Handle hfig);

}  // namespace gn
