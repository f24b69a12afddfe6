// The model link dialog: the command line that opens the current model with one of the
// program's launchers, shown ready to be copied (for the "run program" action of a slide).
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// The line: the launcher "gnomara" (itype 1) or "gnomara3d" (itype 3) of the installation
// folder, a blank, the model file; both quoted for a POSIX shell. Empty for another itype.
std::string modellinkline(const std::string& BaseDir, const std::string& file, int itype);

// Shows the line for the model of window `hhel` (its `DataFile`) in a modal window and
// returns when the user has closed it. Nothing for an untitled model or another itype.
void createlinkgnomara(hg::Handle hhel, int itype);

}  // namespace gn
