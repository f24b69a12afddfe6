// The projection windows not built yet: their entry points do nothing yet.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// The sky-chart projection of main window hhel as a surface in 3D: does nothing yet.
void viewprojection3d(hg::Handle hhel);
// The scene cut at the view point, projected centrally on a horizontal plane: does nothing yet.
void gnomonicprojection();
// The edges of the objects projected on a sphere about the view point: does nothing yet.
void sphereprojection();
// The factor of the current projection counted in pixels; gives NaN yet.
double computefactorbypixels(hg::Handle hhel);

}  // namespace gn
