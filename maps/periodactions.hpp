// What the controls, menu items, keys and drags of the period editor do to the main window's
// period keys.
#pragma once

namespace gn {

// The action of the object whose callback runs in the editor (or the editor's key press).
void setPE();
// One motion step of a drag of the pressed limit line alone (Shift-drag), or of the whole
// period (plain drag); and the end of either drag.
void movePE();
void movePEA();
void endmovePE();

}  // namespace gn
