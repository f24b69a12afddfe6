// The sun chart of the main window: the sky seen from above (horizon = unit circle, zenith
// at the centre, +x East, +y North, always North up) with the sun marker the user drags,
// the mask patches and four read-outs; and the sun state that the whole program reads,
// derived from the marker's place.
#pragma once

#include <array>
#include <string>

#include "platform/graphics/callback.hpp"
#include "solar/chartgeometry.hpp"  // sunstate

namespace gn {

// Side of the chart axes in pixels (360) and their half extent in chart units (1.2).
double param_projectionaxessize();
double param_projectionaxeslimit();

// The edges of the sky mask patches ("masks", "Smasks"): in the colour of their faces. The
// mask is made of pieces, one per face of the scene, whose edges meet along lines without
// sharing their vertices (the corners of two buildings on one ray from the view point); the
// faces alone leave pixels on such a line uncovered, a hairline of sky through the mask.
inline constexpr const char* kMaskEdges = "flat";

// Builds the chart axes "axesS" in hfig (the current figure) with every tagged object;
// stores the background patch as the window key `patch1D`. Returns the axes.
hg::Handle createaxes1d(hg::Handle hfig);

// From the sun marker: the text of AnglesSolaires, then the keys thetaS, phiS, directionS,
// then the 3D light.
void updateanglessolaires(hg::Handle hfig);
void updateanglessolaires();
// The date and hour read-out from tauS and sigmaS.
void updatedateheure(hg::Handle hfig);
void updatedateheure();

}  // namespace gn
