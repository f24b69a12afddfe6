// Placing the parts of the main window for its size. This first form places the views, the
// frames and the slider row; keeping the plan at equal scale, fitting its background, the
// grid and bringing the window back on screen come with the full layout.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

void updatefigure(hg::Handle hfig);

}  // namespace gn
