// Camera keys, map colouring and saved views of the 3D view that the main window's keys call;
// they do nothing yet.
#pragma once

#include <array>
#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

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
