// The sun shadows of the main window: the scene's shadow on the ground and its solid shadows
// in the 3D view, the shadow of the cut scene on the view point's plane in the plan view, and
// the same three for the object being edited, tinted with its colour.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// Redraws the six shadow patches. While NoUpdates is on, nothing happens unless `mode` is
// given (the callers pass "force"). A sun that is not above the horizon casts no shadow.
void updateshadows(hg::Handle hfig, const std::string& mode = {});
void updateshadows();  // the current window

// The points where the rays along the sun direction d (d[2] > 0) through the vertices meet
// the plane z = h, one row [x y level] per vertex.
rt::Matrix castshadow(const std::vector<double>& X, const std::vector<double>& Y,
                      const std::vector<double>& Z, const std::array<double, 3>& d, double h,
                      double level);

// The surfaces swept by the edges (rows of two 1-based vertex numbers) down to their ground
// shadow `ground` (one row per vertex): the vertices followed by their shadows, and per edge
// (a, b) the triangles (a, N+a, N+b), all of them first, then (a, N+b, b).
struct SolidShadow {
  rt::Matrix vertices, faces;
};
SolidShadow solidshadow(const std::vector<double>& X, const std::vector<double>& Y,
                        const std::vector<double>& Z, const rt::Matrix& ground,
                        const rt::Matrix& edges);

}  // namespace gn
