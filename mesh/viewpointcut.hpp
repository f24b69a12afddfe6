// The part of a triangle mesh above the horizontal plane through a point (the scene cut at
// the height of the view point), with its parameters.
#pragma once

#include <vector>

#include "platform/runtime/matrix.hpp"

namespace gn {

struct CutMesh {
  std::vector<double> X, Y, Z;  // input vertices unchanged, then the points made on the plane
  rt::Matrix Faces, Fnormals, FaceColors;
};

// Keeps the faces above P0[2] + tolz, splits the faces that cross that height. Indices: object
// rows of the scene triangle set (face range in columns 3-4, colour in 7-9, ranges covering
// Faces in order) or one colour row. Throws rt::RuntimeError when the object rows do not cover
// the faces.
// X, Y, Z become the cut's own (a caller that passes tables of its own spares a copy of them).
// The face tables are written over those of `spare` (a cut made before, whose storage is used
// again rather than taken fresh).
CutMesh cutmesh(const std::vector<double>& P0, std::vector<double> X, std::vector<double> Y,
                std::vector<double> Z, rt::MatrixView Faces, rt::MatrixView Fnormals,
                rt::MatrixView Indices, CutMesh spare = {});

// Height tolerance of the cut: 1e-10.
double param_epsilonzviewpoint();

// Depth range of the sky-chart axes: -1000, 1000.
struct ZRange {
  double zmin, zmax;
};
ZRange param_projectionaxeszmin();

}  // namespace gn
