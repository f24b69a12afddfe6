// Meshers of the objects that carry result maps: horizontal and vertical measuring meshes
// and solar panels, and the normal of a solar panel's display faces.
#pragma once

#include <array>
#include <vector>

#include "mesh/planpolygon.hpp"
#include "mesh/polygontriangulation.hpp"
#include "mesh/verticalpanel.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// The outer polygon offset by retrait (inwards when counter-clockwise), every hole by
// -retrait, then meshed at msize.
PolygonMesh meshhorizontalpolygons(double msize, const PlanPolygon& outer,
                                   const std::vector<PlanPolygon>& holes, double retrait);

using VSurfaceMesh = WallMesh;
// Wall on the plan segment P (2 x 2), from al up by hp, meshed at msize and kept retrait
// away from its border; holes in wall coordinates (distance along P from its first point,
// altitude). Throws for a segment of length 0.
VSurfaceMesh meshvsurface(const rt::Matrix& P, double al, double hp, double msize, double retrait,
                          const std::vector<PlanPolygon>& holes);

struct SPanelMesh {
  rt::Matrix trim;
  std::vector<double> Xm, Ym, Zm;
};
// Regular grid over a solar panel: lower edge centred on P0 at altitude al, direction alpha
// (radians from x), width W, height H along the slope, tilt phi (radians, 0 flat); ceil(W /
// msize) by ceil(H / msize) cells, shrunk by retrait on every side. Throws for a size that
// is not positive or a panel of zero width or height.
SPanelMesh meshspanel(std::array<double, 2> P0, double W, double H, double al, double msize,
                      double retrait, double alpha, double phi);

// Unit normal of the first face, twice (2 x 3).
rt::Matrix computenormalspanel(const rt::Matrix& tri, const std::vector<double>& X,
                               const std::vector<double>& Y, const std::vector<double>& Z);

}  // namespace gn
