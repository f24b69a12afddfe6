// The isochronal and perspective windows are not built yet: the main window refreshes them
// through these entry points, which do nothing yet.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Opens, or recomputes and redraws, the isochronal window of main window hfig.
void isochrone(hg::Handle hfig);
// Opens, or recomputes and redraws, the perspective window of main window hfig.
void perspective(hg::Handle hfig);

// The sky-chart projection of main window hhel as a surface in 3D: does nothing yet.
void viewprojection3d(hg::Handle hhel);
// The scene cut at the view point, projected centrally on a horizontal plane: does nothing yet.
void gnomonicprojection();
// The edges of the objects projected on a sphere about the view point: does nothing yet.
void sphereprojection();
// The factor of the current projection counted in pixels; gives NaN yet.
double computefactorbypixels(hg::Handle hhel);

}  // namespace gn
