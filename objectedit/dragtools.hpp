// The drags of the selected object in the plan of a main window. A press on the object
// (`modifyobject`) stores where the drag starts and installs the window's motion and release
// callbacks of the object's edit mode; each motion step then applies one edit operation and
// shows the running measure; the release ends the drag. Control points of the modes "resize"
// and "draw" reshape the outline (`movecp` / `endmovecp`).
//
// The handlers keep nothing between calls: the drag state is the root's `Ptemp` and
// `GnomaraSelectionType` and the object's `vref`. Each runs on the current figure.
// A handler that fails stops the drag: the window's NoUpdates, CurrentFunction and release
// callback go back to what the handler found, its pointer and motion callback to the idle
// ones, before the error goes on; the release of a drag whose motion failed still refreshes.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// A press on the selected object's plan patch.
void modifyobject();

void moveobj();
void rotateobj();
void liftobj();
void heightobj();
void endmoveobj();
void endrotateobj();
void endliftobj();
void endheightobj();

void movecp();
void endmovecp();

// The middles of the n sides of an outline (its first n rows): side k runs from corner k to
// the next, the last back to the first. Where the resize mode's markers stand.
std::array<std::vector<double>, 2> sidemiddles(const rt::Matrix& P, std::size_t n);

// A press on a control-point marker starts its drag from the point pressed. One marker holds
// every side's point in the resize mode of an outline: the point nearest the pointer is the
// one pressed, noted as the marker's UserData (the side's number, as a marker of one point has).
void grabcontrolpoint(hg::Handle marker);

// The black outline of the selected object's resting place in the plan, redrawn.
void shadowcopy(hg::Handle hs, hg::Handle hfig);

}  // namespace gn
