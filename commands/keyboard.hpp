// The keys of the main window: one command per typed character, looked up by its code, and
// one per key that types nothing (function keys, CTRL), looked up by the key's name. The help
// button, the keys list of the bottom bar, the property dialog and the model reader reach the
// same commands through keyboardfunction.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// cc: the typed character (UTF-8, empty for none); ck: the key name ("f1", "control"; empty
// for none); hfig: the window whose record the commands use. Without hfig it is the window
// whose callback runs; without cc and ck they are that window's CurrentCharacter and
// CurrentKey.
void keyboardfunction();
void keyboardfunction(const std::string& cc, const std::string& ck = {});
void keyboardfunction(const std::string& cc, const std::string& ck, hg::Handle hfig);

// The information box of the key "i": version and build date, and for a main, 3D or plan
// window its numbers of triangles and nodes and its projection.
void showversioninfo(hg::Handle hfig);

// The plan of window fig framed on these plan patches (all objects when none), the plan's
// marks following the new limits: the key "6" and the selection window's focus.
void frameplan(hg::Handle fig, const std::vector<hg::Handle>& hh = {});

// The code the key tables use for a typed character: its first UTF-16 code unit; 0 for none.
int charactercode(const std::string& cc);

}  // namespace gn
