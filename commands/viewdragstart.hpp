// Start of a view drag: a press in a window's plan or 3D view keeps where and how it was
// pressed and installs the dispatcher's motion and release actions that carry the drag.
#pragma once

#include <string>

namespace gn {

// Start of a view drag on a press in the current window. "3D" starts a drag of the 3D view,
// "2D" one of the plan, any other mode nothing; without a mode the view under the pointer
// decides. A double click, a press while a drawing tool runs (`CurrentFunction`) or a press
// on the colour-bar frame starts nothing. A right press on the plan picks the objects under
// the pointer instead of starting a drag.
void startrzm(const std::string& mode = {});

}  // namespace gn
