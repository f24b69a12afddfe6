// The visibility map of a 3D window: the part of a horizontal plane from which the view
// point cannot be seen, cast by the scene triangles between the plane and the view point as
// by a point light at the view point; the side walls of the hidden volume; a yellow ball on
// the view point.
#pragma once

#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// The triangle set a visibility map is cut from: vertex columns and triangle rows of 1-based
// vertex numbers (the scene cut of the view point is mesh/viewpointcut's CutMesh).
struct VisibilityMesh {
  std::vector<double> X, Y, Z;
  rt::Matrix Faces;  // nf x 3
};

// The part of the set at or below the height z0 (CutMeshUpVIS) or at or above zvis
// (CutMeshDownVIS). Vertices are never removed: the points where an edge crosses the plane
// are appended, so the numbering of the set stays valid.
VisibilityMesh CutMeshUpVIS(double z0, VisibilityMesh m);
VisibilityMesh CutMeshDownVIS(double zvis, VisibilityMesh m);

// Draws the visibility map of 3D window hfig from its copy of the scene, its view point and
// VisibilityPlanHeight, and puts the window in visibility mode (its shadow updates redraw
// this map). Nothing but the removal of the target happens for an empty scene, a view point
// less than 0.5 m above the plane or nothing between the planes; a window showing maps, or
// no 3D window, is left as it is.
void visibility3d(hg::Handle hfig);

// Leaves visibility mode: the target goes, the sun shadows and the title come back.
// A window that is not in visibility mode is left as it is.
void leavevisibility3d(hg::Handle hfig);

}  // namespace gn
