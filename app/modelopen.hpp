// Reading a model file into a main window: version check and upgrade first, then the window's
// keys restored (each checked against the default record of a new main window), older forms
// converted, every object recreated by its kind under NoUpdates and every view refreshed once.
// A file that cannot be read changes nothing in the window.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Opens a model chosen in the open dialog (folder: `Directory`, else the application path).
// 0 when read; 1 when nothing was read (cancelled, other extension, refused or unreadable
// file; a box says why except for a cancel or another extension).
double gnomaraopen(hg::Handle hfig);
// Opens file without a dialog and whatever its extension.
double gnomaraopen(hg::Handle hfig, const std::string& file);

}  // namespace gn
