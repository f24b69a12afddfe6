// The pointer tools that change the sun state of the main window: the sun marker dragged over
// the sun chart (date and hour), the plan's compass moved, resized or turned (north angle),
// and the north angle typed in a dialog.
#pragma once

#include <array>

#include "platform/graphics/callback.hpp"

namespace gn {

// One motion step of the sun drag in the current window: the pointer's chart point becomes
// the nearest reachable sun place, tauS and sigmaS, and the readings that follow from them.
void movesun();

// One motion step of a compass drag in the current window: by the clicked part and the kind
// of press, the compass moves, is resized or its needle sets the north angle.
void moveco();

// Asks for the north angle in a dialog and refreshes what depends on it.
void setnorthangle(hg::Handle hfig);

// After a new NorthAngle: the site read-out, the sun direction, the masks and shadows, the
// compass when asked, and the sun maps of the stereographic projection.
void northanglechanged(hg::Handle hfig, bool redrawcompass);

// North angle (degrees, 0..360) of a needle pointing from the compass centre by (dx, dy) in
// the plan: up 0, right 90, down 180, left 270. With no direction (the pointer on the centre)
// the angle stays `previous`.
double needleangle(double dx, double dy, double previous);

// Compass record (centre x, y and radius first) after the pointer reached (x, y) while the
// ring was dragged: resized ("extend" press) to the pointer's distance but at least 0.5 m,
// else moved to the pointer.
std::array<double, 3> ringdrag(const std::array<double, 3>& compass, bool resize, double x,
                               double y);

}  // namespace gn
