// Picking on the CPU with the transform the renderer draws with (the camera's clip matrix):
// the object whose drawing covers a figure pixel, nearest to the viewer first.
#pragma once

#include "platform/graphics/qt/drawlist.hpp"

namespace hgqt {

// Window position of a data point under a clip matrix: figure pixels (from the lower left)
// and the depth (-1 nearest, 1 farthest); false when behind the camera.
bool project(const std::array<double, 16>& clip, const hg::Viewport& vp, const float* xyz,
             double& px, double& py, double& depth);

// The visible, hit-testable item drawn at figure pixel (px, py): faces under the pixel, lines
// and markers within `tolerance` pixels. NaN when nothing is there.
hg::Handle pick(const DrawList& list, double px, double py, double tolerance = 3);

}  // namespace hgqt
