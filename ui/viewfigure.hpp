// The figure of the program's view windows (the main window and the separate views): built
// hidden, pixel units, no menu or tool bar of the platform, not interruptible, its events
// dropped while one of its callbacks runs.
#pragma once

#include <string>

#include "platform/graphics/graphics.hpp"

namespace gn {

hg::Handle createviewfigure(const std::string& tag, const std::string& name,
                            const rt::Value& colour, const rt::Value& position);

}  // namespace gn
