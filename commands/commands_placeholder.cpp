#include "commands/commands_placeholder.hpp"

namespace gn {

void movesun() {}
void moveco() {}
void movevp() {}
void liftvp() {}
void moverp() {}
void movea() {}
void movesgi() {}
void endmovea() {}
void setnorthangle(hg::Handle) {}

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
