// The keys and pointer tools of the main window are not built yet: these entry points exist
// so that the dispatcher can route every action to its worker; each does nothing yet.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"
// The main window calls the commands through this header until its includes move.
#include "commands/setfunction.hpp"

namespace gn {

// Key typed in the current window; the second form runs the command of a named key.
void keyboardfunction();
void keyboardfunction(const std::string& key, const rt::Value& unused, hg::Handle hfig);
// The information box on the program and the model of the current window.
void showversioninfo(hg::Handle hfig);

// Drags of the view point, the rotation point, the axis lines and the selection rectangle:
// one motion step each.
void movevp();
void liftvp();
void moverp();
void movea();
void movesgi();
void endmovea();

// View drags and pointer read-outs.
void movefunc2d();
void zoomfunc2d();
void rotatefunc3d();
void zoomfunc3d();
void movefunc3d();
void turnleftright();
void moveforwardbackward();
void cameraangle();
void pointerposition();
void pointerglue();

}  // namespace gn
