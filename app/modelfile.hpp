// Saving the model of a main window to its model file (".gnomara"), its title and every
// window that shows its name following.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Saves the model of hfig to file, or to a file chosen in the save dialog when file is empty.
// Returns 1 when written, 0 when the dialog was cancelled or the file could not be written
// (an error box says why; the old file, `Directory`, `DataFile`, `SaveStatus` and the title
// stay as they were).
double gnomarasave(hg::Handle hfig, const std::string& file);

}  // namespace gn
