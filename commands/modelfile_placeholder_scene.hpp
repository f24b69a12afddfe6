// What the model file reader asks of the main window's commands. Not built yet.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Placeholder: will run the main window's key action `key` ("6": whole model in the plan,
// "5": whole model in 3D); does nothing yet.
void keyboardfunction(const std::string& key, const std::string& keyname, hg::Handle hfig);

}  // namespace gn
