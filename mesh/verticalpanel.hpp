// Meshing of a vertical panel: a wall standing on a plan segment, openings cut out.
#pragma once

#include <vector>

#include "mesh/planpolygon.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// The plan segment a wall stands on: from (x1, y1), length L, direction (c, s).
struct WallFrame {
  double x1 = 0, y1 = 0, L = 0, c = 1, s = 0;
};
// P: 2 x 2, rows the segment's first and second point. Throws rt::RuntimeError for a
// segment of length 0, which has no direction.
WallFrame wallframe(const rt::Matrix& P);

struct PolygonMesh;

// A mesh made in a wall's own plane (x along the wall from its first point, y up), stood
// on the wall in plan.
struct WallMesh {
  std::vector<double> X, Y, Z;
  rt::Matrix tri;   // counter-clockwise in the wall's (u, z) plane
  rt::Matrix tabc;  // its free edges [n1 n2]: the outline and every opening's
};
WallMesh standonwall(const PolygonMesh& flat, const WallFrame& w);

struct VPanelMesh : WallMesh {
  std::vector<double> Xf, Yf, Zf;  // the wall's outline, 5 points, closed
  rt::Matrix vnor;                 // the same horizontal normal for every face
};
// Wall from altitude al up by hp on the segment P, its rectangle refined with
// checkpolygonar(ratio). windows: the openings' outlines in the wall's own coordinates
// (x along the wall from its first point, y up from its base).
VPanelMesh meshvpanel(const rt::Matrix& P, double al, double hp, double ratio,
                      const std::vector<PlanPolygon>& windows);

}  // namespace gn
