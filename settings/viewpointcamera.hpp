// The 3D camera of the main window for a camera mode: "on shoulder" stands at eye height
// above the view point and looks along +y through a wide perspective lens.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Eye height above the view point, in metres.
inline constexpr double kEyeHeight = 1.5;

// Places the camera of `axes3D` of main window hfig for `mode` (compared without case);
// every mode but "on shoulder" leaves the camera as it is.
void updatecamera(hg::Handle hfig, const std::string& mode);

}  // namespace gn
