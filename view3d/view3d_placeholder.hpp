// The rest of the 3D view is not built yet: these entry points do nothing yet (the axes, the
// sun light and the view-point marker are built, in axes3d.hpp).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

void illuminationmodele3d(hg::Handle hfig, const std::string& material);
// Gives one 3D patch the window's lighting model.
void illuminationmodele3d(hg::Handle hfig, hg::Handle h);
// Fits the 3D axes to their content.
void axistight(hg::Handle ax);
// Opens a separate 3D view window on the current main window: does nothing yet.
void gnomara3d();
// The entry of the gnomara3d program: says on the console and in a small window that its
// 3D window is not built yet.
void gnomara3d(const std::vector<std::string>& args);

// Applies the saved view of that name to the plan and, or, the 3D view.
void applyview(const std::string& name, hg::Handle hfig);
// Opens the dialog that saves the current view of the current window.
void savecustomview();

// Orbits the 3D camera of window hfig by d[0] degrees about the vertical and d[1] degrees in
// elevation: does nothing yet.
void rotatefunck3d(const std::array<double, 2>& d, hg::Handle hfig);
// Recolours the sun maps with hours of sun (type 1) or energy, as daily means when imean is
// 1: does nothing yet.
void changemaptype(hg::Handle hfig, double type, double imean);
// Applies part `part` (2 the plan limits, 3 the camera) of the view called `name` saved in
// main window hhel to window hfig: does nothing yet.
void applyview(const std::string& name, hg::Handle hfig, int part, hg::Handle hhel);
// Asks a name and saves the present view of window cfig ("view2D" or "view3D") in main
// window hhel: does nothing yet.
void savecustomview(hg::Handle hhel, const std::string& type, hg::Handle cfig);

}  // namespace gn
