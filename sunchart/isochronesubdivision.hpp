// Regular subdivision of obstacle triangles whose edge points are spread at equal angles
// as seen from the view point, so that their images on the isochronal chart (where
// straight edges become curves) have evenly spaced corners.
#pragma once

#include "sunchart/isochroneclip.hpp"

namespace gn {

// Every face becomes (nr + 1)^2 sub-triangles on (nr + 2)(nr + 3)/2 points of its own
// (shared corners are repeated per face), faces in order; the view point is the origin.
// The vertices of `mesh` that no face uses are dropped. Throws rt::RuntimeError when nr is
// negative or the result would not fit 32-bit vertex numbers.
EquatorialMesh subdivideconstantangle(const EquatorialMesh& mesh, int nr);

}  // namespace gn
