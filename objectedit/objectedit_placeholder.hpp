// The property editor, the panel openings editor and the interactive editing of objects are
// not built yet: these entry points exist so that the main window's dispatcher can route to
// them, and do nothing yet.
#pragma once

#include <cmath>
#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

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

// Prism to panels, and deletion; a negative window handle asks the user first.
void convertprism(hg::Handle hs, hg::Handle hfig);
void deleteobject(hg::Handle hs, hg::Handle hfig);
// One edit of the selected object ("move", "drawresize", "rotate", "lift", "height").
void updateselectedobject(hg::Handle hs, const std::string& mode, const rt::Value& value,
                          hg::Handle hfig);
// Enters the edit mode of the selected object.
void initmodifyobject(hg::Handle hfig);
void initmodifyobject();
// Adds a value to the recently used heights ("height") or elevations ("elevation").
void addtousedvalues(hg::Handle hfig, const std::string& list, double value);

// Placeholder: will end the editing of the selected object of hfig; does nothing yet.
void unselectobject(hg::Handle hfig);

}  // namespace gn
