/*
 * Empty bodies for the keyboard, version box and pointer tool entry points; a call returns at
 * once, changes nothing and ignores its arguments.
 */
#include "commands/commands_placeholder.hpp"

namespace gn {

void keyboardfunction() {}
void keyboardfunction(const std::string&, const rt::Value&, hg::Handle) {}
void showversioninfo(hg::Handle) {}

void movevp() {}
void liftvp() {}
void moverp() {}
void movea() {}
void movesgi() {}
void endmovea() {}

void movefunc2d() {}
void zoomfunc2d() {}
void rotatefunc3d() {}
void zoomfunc3d() {}
void movefunc3d() {}
void turnleftright() {}
void moveforwardbackward() {}
void cameraangle() {}
void pointerposition() {}
void pointerglue() {}

}  // namespace gn
