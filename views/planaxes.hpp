// The plan axes every plan is drawn in (the main window's plan view and the separate plan
// windows): seen from above, z is a drawing layer. Their fixed children are the white
// background, the view point with its menu, the rotation and glue points, the grid points,
// the two axis lines and the two plan shadow patches.
#pragma once

#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// Creates the plan axes in figure hfig (tag "axes2D", 20 m either way, pixels at
// [1 1 100 100] for the caller to place) with their children, and stores the background
// patch as the window key `patch2D`. Returns the axes; the caller stores them as `axes2D`.
hg::Handle createaxes2d(hg::Handle hfig);

// Fits the plan's background patch to the plan limits, enlarged by 1.01 about their centre.
void updatepatch2d(hg::Handle hfig);

// The square limits that frame the plan points (x, y) with 5 % margin each side of the
// larger extent; nothing when there is no point or every point is the same.
struct PlanLimits {
  double x1, x2, y1, y2;
};
bool framelimits(const std::vector<double>& x, const std::vector<double>& y, PlanLimits& out);

// What focuson2d did to the limits.
enum class PlanFocus {
  Unchanged,  // the objects reduce to one point: nothing changed
  Empty,      // no object: the default limits -20..20
  Framed,     // the objects framed
};

// Frames the plan axes (window key `axes2D`) of hfig on the objects of hh, or on every
// object of the plan when hh is empty. Only the limits change: the caller refreshes what
// follows them.
PlanFocus focuson2d(hg::Handle hfig, const std::vector<hg::Handle>& hh = {});

}  // namespace gn
