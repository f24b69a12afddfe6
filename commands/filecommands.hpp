// Commands on model files, exports, settings windows and selection windows.
#pragma once

#include <string>

#include "commands/commandcontext.hpp"

namespace gn {

void addfilecommands(CommandTable& t);

// The STL file chosen in the export dialog: the folder joined with the name, ".stl"
// appended unless the name already ends with it (in any case).
std::string stlexportfile(const std::string& folder, const std::string& name);

}  // namespace gn
