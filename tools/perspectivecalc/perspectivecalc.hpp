// Central perspective of the scene triangles seen from a view point: the scene turned into
// the camera frame, clipped to a square view pyramid and projected onto the picture plane
// at unit distance.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/common/geometry.hpp"

namespace gn::perspectivecalc {

struct View {
  tools::Vec3 point;      // P
  tools::Vec3 direction;  // D, unit
  double angle = 0;       // full angle of the square pyramid, radians
};

struct Perspective {
  double horizon = 0;               // picture ordinate of the horizon
  std::vector<double> vertices;     // nvo x 3: (a, b, -r), or camera (right, forward, up)
  std::vector<std::int32_t> faces;  // nfo x 4: three 1-based vertex numbers, source face
};

// Camera axes: right R, forward D, up U.
struct Frame {
  tools::Vec3 right, forward, up;
};
Frame camera_frame(const tools::Vec3& direction);
// Whether the direction gives a camera frame: a zero direction (or one so small that its
// axes cannot be normalised) looks nowhere.
bool has_camera_frame(const tools::Vec3& direction);
double horizon_ordinate(const Frame& frame);

// Faces: nf x 3 checked 1-based numbers; vertices: nv x 3. The tables grow as the clipping
// needs. With `camera3d` the vertices are written in camera coordinates, undivided.
Perspective compute(std::span<const std::int32_t> faces, std::span<const double> vertices,
                    const View& view, bool camera3d);

}  // namespace gn::perspectivecalc
