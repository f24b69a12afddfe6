// The pointer tools of the main window are not built yet: these entry points exist
// so that the dispatcher can route every action to its worker; each does nothing yet.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"
// The main window calls the commands through this header until its includes move.
#include "commands/setfunction.hpp"

namespace gn {

// Drags of the sun and the compass: one motion step each.
void movesun();
void moveco();
void setnorthangle(hg::Handle hfig);

}  // namespace gn
