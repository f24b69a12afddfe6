// Commands on model files, exports, settings windows and selection windows.
#pragma once

#include <string>

#include "commands/commandcontext.hpp"
#include "mesh/stlwriters.hpp"  // stlexportfile

namespace gn {

void addfilecommands(CommandTable& t);

}  // namespace gn
