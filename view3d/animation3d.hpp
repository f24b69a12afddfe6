// The sun of a 3D window: set to an hour of its day, and stepped from dawn to dusk with a
// picture of the window kept at every step.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Sets the window's sun to the hour angle sigma (degrees) of its day (tauS), held between
// dawn and dusk: sigmaS, thetaS, phiS and directionS (elevation at least 0.1 degree, turned
// by NorthAngle); then its shadows, light and title follow. A day whose sun neither rises
// nor sets keeps its sun.
void updatetime3d(hg::Handle hfig, double sigma);
// The same at an hour and minutes of solar time.
void updatetime3d(hg::Handle hfig, double hour, double minutes);

// Steps the window's sun from dawn to dusk every 5 minutes, drawing the window and saving
// each picture as "frame%04i.bmp" (from 1) in a new private folder, named on the console.
// The frames of the window's previous animation, and only those, are deleted first. "normal"
// turns the ground shadow on; "sun" also puts the camera on the sun's side of its target at
// every step. Only in a window without maps showing sun maps ("stereography"); a day without
// sunrise or sunset animates nothing.
void animaubecrepuscule3d(hg::Handle hfig, const std::string& mode = "normal");

}  // namespace gn
