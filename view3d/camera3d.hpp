// Small camera helpers of the windows that show the scene in 3D axes: an orbit about the
// target, the cross product, and one arrow-key step that keeps the horizon level.
#pragma once

#include <array>
#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Orbits the camera of ax about its target by dtheta and dphi degrees, about the data axis
// `direction` ("x", "y" or "z") when coordsys is "data"; dtheta turns the other way in
// left-handed axes. Position and up vector change; target and view angle stay.
void camorbit5(hg::Handle ax, double dtheta, double dphi, const std::string& coordsys,
               const std::string& direction);
// True when one or three of the axes' directions are normal.
bool righthanded(hg::Handle ax);

std::array<double, 3> crosssimple(const std::array<double, 3>& a, const std::array<double, 3>& b);

// One arrow-key step of window hfig's 3D camera: d[0] degrees about the vertical, d[1] in
// elevation; an oblique view gets its up vector set upright first (downright when the scene
// is upside down, the turn then reversed), a view straight down keeps its up vector.
void rotatefunck3d(const std::array<double, 2>& d, hg::Handle hfig);
void rotatefunck3d(const std::array<double, 2>& d);  // the current window

}  // namespace gn
