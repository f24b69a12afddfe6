// Start of a view drag: a press in a window's plan or 3D view keeps where and how it was
// pressed and installs the dispatcher's motion and release actions that carry the drag.
#pragma once

#include <functional>
#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Installs on a window the motion callback of the drag whose motion action is given ("Move3D")
// and the release callback that ends it. The drags belong to the main dispatcher, which
// hands this installer down when it is registered: every program that opens windows with
// view drags registers it, with or without a main window.
using ViewDragInstaller = std::function<void(hg::Handle fig, const std::string& motion)>;
void set_view_drag_installer(ViewDragInstaller install);

// What a right press on the plan does instead of a drag: pick the objects under the pointer.
// The program hands it down with the drag installer; without one the press does nothing.
using PlanPick = std::function<void()>;
void set_plan_pick(PlanPick pick);

// Start of a view drag on a press in the current window. "3D" starts a drag of the 3D view,
// "2D" one of the plan, any other mode nothing; without a mode the view under the pointer
// decides. A double click, a press while a drawing tool runs (`CurrentFunction`) or a press
// on the colour-bar frame starts nothing. A right press on the plan picks the objects under
// the pointer instead of starting a drag.
void startrzm(const std::string& mode = {});

}  // namespace gn
