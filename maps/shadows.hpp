// The sun shadows of the main window: the scene's shadow on the ground and its solid shadows
// in the 3D view, the shadow of the cut scene on the view point's plane in the plan view, and
// the same three for the object being edited, tinted with its colour.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Redraws the six shadow patches. While NoUpdates is on, nothing happens unless `mode` is
// given (the callers pass "force"). A sun that is not above the horizon casts no shadow.
void updateshadows(hg::Handle hfig, const std::string& mode = {});
void updateshadows();  // the current window

// Vertex coordinates read in place: three columns of n values each.
struct Points {
  const double *x = nullptr, *y = nullptr, *z = nullptr;
  std::size_t n = 0;
};
Points points(const std::vector<double>& X, const std::vector<double>& Y,
              const std::vector<double>& Z);

// The points where the rays along the sun direction d (d[2] > 0) through the vertices meet
// the plane z = h, one row [x y level] per vertex.
rt::Value castshadow(const Points& p, const std::array<double, 3>& d, double h, double level);

// The surfaces swept by the edges (rows of two 1-based vertex numbers) down to their shadow
// on the ground z = 0: the vertices followed by their shadows, and per edge (a, b) the
// triangles (a, N+a, N+b), all of them first, then (a, N+b, b). No edges give no faces.
struct SolidShadow {
  rt::Value vertices, faces;
};
SolidShadow solidshadow(const Points& p, const std::array<double, 3>& d, const rt::Value& edges);

}  // namespace gn
