// One copy of a scene object, in place: the same record under a name of its own. A shift
// click on the selected object copies it before the drag moves the object away.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"
#include "scene/objectkinds.hpp"

namespace gn {

// The name a copy of an object of kind `type` named `name0` takes in main window hfig: a name
// the user gave (containing neither the kind word nor "Copy", with case) becomes the first
// free "Copy%04iOf<name0>" of the copy numbers 1 to 9999; any other name, or when all 9999
// are taken, the kind's next free default name. Never the name of an object of the window.
std::string copyname(hg::Handle hfig, const std::string& name0, const std::string& type);
// The same among `names` (many copies in a row), the name taken there.
std::string copyname(TakenNames& names, const std::string& name0, const std::string& type);

// Creates an object of kind `type` (any kind of scene object) from its record in main window
// hfig; false for a type that is no kind.
bool createobject(hg::Handle hfig, const std::string& type, const rt::Value& record);

// Copies the object of plan patch ho of main window hfig; kinds other than Hpanel, Vpanel,
// Prism, STL, Spanel, Hmesh and Vmesh are not copied. The sky masks are then refreshed
// ("fast") and the objects menu rebuilt.
void copyobject(hg::Handle ho, hg::Handle hfig);

}  // namespace gn
