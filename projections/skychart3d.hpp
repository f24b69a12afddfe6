// The sky chart of a main window in relief: its mask patch seen in 3D with the depth of each
// vertex as height, inside a translucent cylinder standing on the horizon circle. A snapshot
// turned and zoomed like the 3D windows.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// Opens the window of main window hhel (nothing for a scene without faces).
void viewprojection3d(hg::Handle hhel);

// "%s projection in 3D space" with the projection type's first letter in upper case.
std::string projection3dname(const std::string& type);

// Height range of the relief of mask vertices (n x 3, depth in the third column). Without a
// range (no vertex, or all at one depth) a unit range from the common depth (0 without
// vertices), so that the axes always get valid limits and aspect.
struct ReliefRange {
  double zmin = 0, zmax = 1;
};
ReliefRange reliefrange(const rt::Matrix& vertices);

}  // namespace gn
