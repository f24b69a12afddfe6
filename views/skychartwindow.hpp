// The separate sky-chart window: a snapshot of a main window's sun chart in a window of its
// own, with the sharp edges of the scene seen from the view point drawn over it. It stays
// square and follows nothing of its main window after opening.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// No argument: a window on the current main window (nothing when none is current). With an
// action word: that action of the window whose callback runs.
void gnomara1d();
void gnomara1d(const std::string& action);

// Builds a sky-chart window on main window hhel.
hg::Handle Init1D(hg::Handle hhel);

// Resize: the window becomes a square of its smaller side, lower left corner kept.
void resizefigure1d(hg::Handle hfig);
// Refresh: background colours, sharp-edge line, title.
void updatefigure1d(hg::Handle hfig);

// The sharp edges of the window's cut mesh seen from the view point, projected by the
// window's projection and turned to North: `Xav`, `Yav`, `Zav` of the window.
void computesharpedges1d(hg::Handle hfig);

void register_gnomara1d();

}  // namespace gn
