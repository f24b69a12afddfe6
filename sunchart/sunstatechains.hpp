// The refreshes that bring the main window in line after its sun state or its latitude
// changed. Neither recomputes shadows, masks or maps: the callers do that afterwards.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// After a new tauS or sigmaS (stored by the caller): moves the sun marker, then the date
// and hour read-out, the sun angles and direction, the sliders; with CameraMode "sun" the
// 3D camera moves onto the sun direction at its present distance from its target.
void updatesdt(hg::Handle hfig);
void updatesdt();

// The 3D camera looks from the sun: same target, same distance from it, up = +z.
void followsun(hg::Handle hfig);

// After a new Latitude (stored by the caller): sun paths and latitude read-out; the sun
// keeps its chart place (moved only when it falls outside the new sun region) and tauS,
// sigmaS are derived anew from it; then the sun angles, sliders, date and hour read-out and
// the background colour.
void updatesl(hg::Handle hfig);
void updatesl();

}  // namespace gn
