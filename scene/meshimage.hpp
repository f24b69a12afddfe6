// The rectangle a picture covers in the scene, and the corner grid that carries it as a
// texture.
#pragma once

#include <array>

#include "platform/runtime/matrix.hpp"

namespace gn {

struct ImageMesh {
  rt::Matrix P;     // 4 x 2: corners (0,0), (s dx,0), (s dx,s dy), (0,s dy) turned and shifted
  rt::Matrix X, Y;  // 2 x 2: first row at v = 0, first column at u = 0
};
// Picture of dy rows and dx columns at `scale` metres per pixel, turned by alpha degrees
// counter-clockwise about the origin, then shifted by pos.
ImageMesh meshimage(double dy, double dx, double scale, const std::array<double, 2>& pos,
                    double alpha);

}  // namespace gn
