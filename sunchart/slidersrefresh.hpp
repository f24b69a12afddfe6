// The date and time sliders of the main window and the sunrise and sunset text under the
// sun chart, rewritten from the window's sun state.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Date slider: limits = the declinations at which the sun is up at hour angle sigmaS (left
// alone when it never is), value = tauS clamped into them. Time slider: limits = dawn and
// dusk of tauS within -180..180, value = sigmaS clamped. "Sunrise at HH:MM \nSunset at
// HH:MM " in AubeCrepuscule, empty when the sun does not cross the horizon that day.
void updatesliders(hg::Handle hfig);
void updatesliders();  // the current window

// "HH:MM" of a solar hour, minutes rounded (5.999 -> "06:00").
std::string hourminutes(double h);

}  // namespace gn
