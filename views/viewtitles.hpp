// Titles and names of the separate plan and sky-chart windows. The plan window's title says
// what its value markers show (the map kind and the conditions of its computation, with the
// height of the view point); the sky-chart window keeps its box hidden.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// "<name> (2D View)  -  GNOMARA <version>" and "<name> (Projection)  -  GNOMARA <version>".
std::string figurename2d(const std::string& name);
std::string figurename1d(const std::string& name);

// The title text of plan window hfig for its projection; empty for an unknown projection.
std::string titletext2d(hg::Handle hfig);

// Rebuilds and lays out the title of a plan window: hidden when it had no value marker when
// it was built.
void updatetitle2d(hg::Handle hfig);
// Lays out the (hidden unless ShowTitle) title of a sky-chart window; other windows: nothing.
void updatetitle1d(hg::Handle hfig);

}  // namespace gn
