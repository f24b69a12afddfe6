// Cut of a triangle mesh by an arbitrary plane: every crossed face is replaced by pieces lying
// on one side, and the section segments in the plane are returned.
#pragma once

#include <vector>

#include "mesh/meshmodules.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

struct PlaneCut {
  rt::Matrix tri;               // nbf x 3 faces of the cut mesh
  std::vector<double> X, Y, Z;  // the input vertices, then the points made on the plane
  std::vector<double> indt;     // +1 on the side nor points to (or in the plane), -1 else
  std::vector<double> indnew;   // input face each output face comes from
  rt::Matrix indcut;            // nbc x 2 section segments
};
// tabc0 is the edge table of tri0; faces sharing an edge with more than one other face are cut
// at the same point as their neighbours.
PlaneCut mesh_planecutnewtri3d(const rt::Matrix& tri0, const rt::Matrix& tabc0,
                               const std::vector<double>& X0, const std::vector<double>& Y0,
                               const std::vector<double>& Z0, const std::vector<double>& nor,
                               const std::vector<double>& P0);

// The crossed edges of tabc and their crossing points (see mex_mesh_plane_cut_faces3d).
PlaneCutEdgesResult mesh_planecutfaces3d(const rt::Matrix& tabc, const std::vector<double>& X,
                                         const std::vector<double>& Y, const std::vector<double>& Z,
                                         const std::vector<double>& nor,
                                         const std::vector<double>& P0);

}  // namespace gn
