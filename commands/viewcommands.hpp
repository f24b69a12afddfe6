// The view point, the plan grid and origin, the automatic updates, the projection of the
// sun chart, the camera mode and the predefined and saved 3D views.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "commands/commandcontext.hpp"

namespace gn {

void addviewcommands(CommandTable& t);

// A typed plan coordinate relative to the origin, limited to the visible plan [lo, hi].
double typedcoordinate(double typed, double origin, double lo, double hi);

// The grid spacing (metres) of a spacing typed in centimetres: its absolute value, at
// least 0.1 cm.
double gridspacing(double centimetres);

// The predefined 3D view of a tag (isometric, from a compass point or from the top) for a
// site whose north makes `northangle` degrees with the plan's +y axis.
struct PresetView {
  double azimuth = 0, elevation = 0;
  std::optional<std::array<double, 3>> up;  // the camera up vector of the top views
};
std::optional<PresetView> presetview(const std::string& tag, double northangle);

}  // namespace gn
