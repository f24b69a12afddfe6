// The sky masks on the sun chart: what the cut scene, and separately the object being edited,
// hide of the sky seen from the view point, projected as the chart projects the sky, turned
// so that geographic north points up, and stacked in depth so that nearer obstacles lie on
// top. The fast form projects the triangles' vertices in process (for drags); the exact form
// runs the mask tool, whose triangles follow the curved images of the edges.
#pragma once

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// mode "none" does nothing, "force" computes exactly even while NoUpdates is on, "fast" (any
// case) projects in process, any other text computes exactly. Without `ho` both masks are
// computed; with it (the object drags pass the selected object) only the selected object's.
void updatemasks(hg::Handle hfig, const std::string& mode, hg::Handle ho = NAN);

// A mask as drawn: rows [chart x, chart y, depth], triangles, one colour row per triangle.
struct Mask {
  rt::Matrix vertices, faces, colours;
};

// How the masks are seen: from P0, with the chart's projection, turned by the north angle.
struct MaskView {
  std::vector<double> P0;
  std::string projection;
  double north = 0;  // degrees
  int precision = 10;
  double zmin = -1000;  // depth of the farthest obstacle
};

// Projects the vertices (fast form); the depth is spread over [zmin, -1] by distance.
Mask fastmask(const MaskView& v, std::span<const double> X, std::span<const double> Y,
              std::span<const double> Z, rt::MatrixView faces, rt::MatrixView colours);

// Depth of each distance: for the exact mask the true distance below -1 while the farthest
// stays within [zmin, -1]; else (and always for the fast mask) spread linearly from -1
// (nearest) to zmin (farthest). Equal distances all lie at -1.
std::vector<double> maskdepth(const std::vector<double>& r, double zmin, bool exact);

// Turns chart points counter-clockwise by the north angle (degrees).
void northturn(rt::Matrix& vertices, double north);

// Sets faces, vertices, per-face colours and flat colouring of the patch in one step; the
// mask's tables become the patch's values without a copy.
void drawmask(hg::Handle patch, Mask m);

}  // namespace gn
