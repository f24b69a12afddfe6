// Model files are not built yet: these entry points let the main window open and close
// models as it will, with nothing to read or write.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// Reads a model file into the window: not available yet, so it says so on the console and
// reports that nothing was opened (1).
int gnomaraopen(hg::Handle hfig, const std::string& file);
// Saves the window's model: not available yet; reports that nothing was saved (0).
int gnomarasave(hg::Handle hfig, const std::string& file);
// Closes the main window (its dependent windows do not exist yet).
void deleteallwindows(hg::Handle hfig);

}  // namespace gn
