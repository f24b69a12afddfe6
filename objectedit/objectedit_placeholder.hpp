// The property editor, the panel openings editor and the interactive editing of objects are
// not built yet: these entry points exist so that the main window's dispatcher can route to
// them, and do nothing yet.
#pragma once

#include <cmath>
#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

void modifyobject();
void editselectedobject(const std::string& action);
void panelwindows(const std::string& action);
void setwindowposition(const std::string& action);
// Selects an object for editing (NaN: the object whose callback runs).
void setmodeobject(hg::Handle ho = NAN);

// One motion step of an object drag, and the end of that drag.
void movecp();
void rotateobj();
void moveobj();
void liftobj();
void heightobj();
void endmovecp();
void endrotateobj();
void endmoveobj();
void endliftobj();
void endheightobj();

}  // namespace gn
