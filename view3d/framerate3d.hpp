// The frame rate of a 3D window: one full turn of its camera in ten redraws, timed on the
// wall clock, reported with the size of the model, the window's display settings and what
// the graphics library says of the adapter.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// Frames per second of n redraws that took dt seconds (dt below 1e-6 s counts as 1e-6 s).
double framerate(double n, double dt);

// The lines of the report of window hfig at the frame rate frate, the adapter record
// `adapter` (a struct of texts; other fields and empty ones skipped as the report says).
std::vector<std::string> frameratereport3d(hg::Handle hfig, double frate, const rt::Value& adapter);

// Turns the camera of window hfig once about the vertical in ten redraws of 36 degrees (it
// ends where it started), shows the report in "Frame rate" and returns the frame rate.
double getframerate3d(hg::Handle hfig);

}  // namespace gn
