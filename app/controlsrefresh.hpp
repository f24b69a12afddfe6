// The main window's controls and markers rewritten from its settings: switches, menus and
// read-outs of the bars, the sun marker, the view-point marker, the town and latitude text
// and the recent-towns menu. None of them changes a window key.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// The grid-spacing marks, latitude slider, object colour and height, view-point height,
// updates switch, projection and camera-mode buttons.
void updatebuttons(hg::Handle hfig);
void updatebuttons();  // the current window
// Moves the sun marker to the chart point of tauS and sigmaS (left alone when there is none).
void updatepositionsolaire(hg::Handle hfig);
void updatepositionsolaire();  // the current window
// Colours and size of the view-point marker in the plan.
void updateviewpoint(hg::Handle hfig);
// The town, latitude, altitude and north text of the sun chart.
void updatelatitudeville(hg::Handle hfig);
void updatelatitudeville();  // the current window
// The last ten towns of the database as "preTOWN" items of the latitude text's menu.
void listoftowns(hg::Handle hfig);

// The text of the town and latitude read-out.
std::string latitudevilletext(const std::string& ville, double latitude, double altitude,
                              double northangle);
// The label of the projection button for a projection type ("" for an unknown type).
std::string projectionlabel(const std::string& type);

}  // namespace gn
