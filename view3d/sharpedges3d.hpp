// The finishing of a 3D window's drawing: the outline of the model by its free and sharp
// edges, the ties of the measuring meshes to the real objects they lie on, and the faces of
// those objects left out of the drawing where a mesh shows a map over them.
#pragma once

#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// Fills the patch "sharp_edges" of the window's 3D axes (made when missing) with the free
// edges and the edges at more than SharpEdgeAngle of the scene triangle set, one segment
// each; drawn in the foreground colour of the window's background. Returns the patch.
hg::Handle displaysharpedges(hg::Handle hfig);

// Ties the window's mesh copies to the copies of the real objects they lie on, by name.
void updaterealmeshes3d(hg::Handle hfig);

// The faces (rows of the copy's tri, from 1) of the real object's copy hs that lie under a
// linked mesh showing a map (valid, with colour data, visible).
std::vector<double> facestoremovefromrealobjects3d(hg::Handle hfig, hg::Handle hs);

// Takes those faces out of the drawn geometry of every real object's copy; the stored tri
// keeps them.
void removemeshtriangles3d(hg::Handle hfig);

}  // namespace gn
