// Commands on model files, exports, settings windows and selection windows.
#pragma once

#include <string>

#include "commands/commandcontext.hpp"

namespace gn {

void addfilecommands(CommandTable& t);

}  // namespace gn
