// The sun of a 3D window: set to an hour of its day, and stepped from dawn to dusk with a
// picture of the window kept at every step.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// Sets the window's sun to the hour angle sigma (degrees) of its day (tauS), held between
// dawn and dusk: sigmaS, thetaS, phiS and directionS (elevation at least 0.1 degree, turned
// by NorthAngle); then its shadows, light and site-and-time title follow. A day whose sun
// neither rises nor sets keeps its sun.
void updatetime3d(hg::Handle hfig, double sigma);
// The same at an hour and minutes of solar time.
void updatetime3d(hg::Handle hfig, double hour, double minutes);
// The same at the window's stored hour angle (sigmaS): the sun, shadows, light and title
// follow a changed site, day or north angle.
void updatetime3d(hg::Handle hfig);

// The folder under which animations keep their frames: "Animations" in the program's folder
// of the user (beside its configuration).
std::string animationfolder();

// The hour angles of an animation from dawn sigma1 (solar hour hour1) to dusk sigma2 (hour2):
// one step for every 5 minutes begun, both ends included; none without a finite dawn.
std::vector<double> animationsteps(double sigma1, double sigma2, double hour1, double hour2);

// Steps the window's sun from dawn to dusk every 5 minutes, drawing the window and saving
// each picture as "frame%04i.bmp" (from 1) in a new private folder under animationfolder(),
// while a progress window says where; a click in it stops the animation and keeps the frames
// written so far. A frame that cannot be written (a full disk) stops it too: its error box
// names the frame and the system's reason and says how many frames were saved and where (so
// does a folder that cannot be made, and nothing is animated). The console says how many
// frames were saved and where. The frames of the
// window's previous animation, and only those, are deleted first. "normal" turns the ground
// shadow on; "sun" turns it off and puts the camera on the sun's side of its target at every
// step. Only in a window without maps showing sun maps ("stereography"); a day without
// sunrise or sunset animates nothing. Returns the number of frames written.
std::size_t animaubecrepuscule3d(hg::Handle hfig, const std::string& mode = "normal");

}  // namespace gn
