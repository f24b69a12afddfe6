// What the isochronal and perspective windows share: the link to their main window and the
// separator line of their key lists.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// True when h names a live object.
bool islive(const rt::Value& h);
// The main window of a projection window (its `handleGnomara`), NaN when it is gone.
hg::Handle projectionmain(hg::Handle hfig);
// Registers the dispatcher `name` of a projection window: no argument opens the window of the
// current figure, a main window's handle opens that one's, a text is a callback action.
void registerprojection(const std::string& name, void (*open)(hg::Handle),
                        void (*action)(const std::string&));
// 57 hyphens and a blank.
const std::string& keyseparator();

}  // namespace gn
