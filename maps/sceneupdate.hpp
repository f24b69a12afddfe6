// The refreshes that follow the scene, computed again from the scene as it stands even while
// the updates are off: the cut at the view point, the shadows and the masks, in the order an
// object drawn with the updates on gives them. The cut comes first: the plan's shadows and
// the masks are cast from it, and cast before it they show the scene as it was.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// All three; `masks` false leaves the masks to a caller that draws them itself right after
// (an opened model sets its projection, which computes them).
void updatescene(hg::Handle hfig, bool masks = true);

}  // namespace gn
