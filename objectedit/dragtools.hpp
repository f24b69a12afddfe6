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

#include "platform/graphics/callback.hpp"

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

// The black outline of the selected object's resting place in the plan, redrawn.
void shadowcopy(hg::Handle hs, hg::Handle hfig);

}  // namespace gn
