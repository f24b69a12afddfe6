// Views of the current main window in windows of their own: the 3D view and the sky chart
// in their separate windows, the plan as a still copy that a double click prints.
#pragma once

namespace gn {

// 3: the separate 3D view window; 1: the separate sky-chart window; 2: a copy of the plan;
// any other n: an empty copy window.
void separatefigure(int n);

}  // namespace gn
