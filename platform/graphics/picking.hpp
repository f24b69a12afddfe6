// The one picker: which child of an axes a press at a figure pixel hits. The model's press
// hit test and the renderer's pick both use it, so that what is hit is what is drawn:
//  - faces, edges, lines and markers are projected with the renderer's camera (clip_matrix)
//    and the nearest along the pick line wins (depth, not height; at equal depth the newer
//    object, drawn later);
//  - an object with Clipping on is hit only where it lies inside the axes limits, since the
//    renderer clips it there; a nearer clipped-away part lets the press reach what is behind;
//  - texts are painted over the picture, so a text under the press wins over the rest; it is
//    hit in the box where it is drawn. The axes' title and labels are drawn around the plot
//    box when they have a text, never at their Position.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/graphics/navigation.hpp"

namespace hg {

// Window position of a data point under a clip matrix: figure pixels (from the lower left)
// and the depth (-1 nearest, 1 farthest); false when behind the camera.
bool project(const std::array<double, 16>& clip, const Viewport& vp, const double xyz[3],
             double& px, double& py, double& depth);

// The corners of an image as drawn (XData/YData name the centres of the first and last
// pixels; the picture reaches half a pixel beyond), counter-clockwise from the first pixel's
// corner; nothing without CData.
std::optional<std::array<Vec3, 4>> image_corners(Handle image);

// The points of a surface's grid: ZData m x n with XData/YData as matrices of the same size
// or as vectors along the columns (x, n values) and rows (y, m values); 1..n and 1..m when
// empty. Shapes that fit none of these draw nothing (not valid).
class SurfaceGrid {
 public:
  explicit SurfaceGrid(Handle surface);
  bool valid() const { return valid_ && m_ > 0 && n_ > 0; }
  std::size_t rows() const { return m_; }
  std::size_t cols() const { return n_; }
  Vec3 at(std::size_t i, std::size_t j) const;

 private:
  std::vector<double> x_, y_, z_;
  std::size_t m_ = 0, n_ = 0;
  bool x_matrix_ = false, y_matrix_ = false, valid_ = false;
};

// What a drawn object offers to the picker, in data units: filled triangles, drawn segments
// and markers over one table of points.
struct PickShape {
  std::vector<double> xyz;           // 3 per point
  std::vector<std::uint32_t> tris;   // 3 point numbers per filled triangle
  std::vector<std::uint32_t> segs;   // 2 point numbers per drawn segment
  std::vector<std::uint32_t> marks;  // point numbers carrying a marker
  double seg_reach = 0;              // pixels from a segment that still hit it
  double mark_reach = 0;             // pixels from a marker's centre that still hit it
  bool clipping = true;
  Bounds bounds;                     // of every point used
};

// The shape of a patch, surface, line or image as the renderer draws it (empty for others).
// Kept per object until it changes.
std::shared_ptr<const PickShape> pick_shape(Handle h);

// The visible, hit-testable child of axes `ax` drawn at figure pixel (px, py); NaN when
// there is none.
Handle pick(Handle ax, double px, double py);

}  // namespace hg
