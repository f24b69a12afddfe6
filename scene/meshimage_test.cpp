// The plan footprint of a picture laid on the ground.
#include "scene/meshimage.hpp"

#include <gtest/gtest.h>

namespace {

TEST(MeshImage, PictureTurnedAQuarterAboutItsFirstCorner) {
  // 200 rows, 300 columns, 1 cm a pixel, at (5, 5), turned 90 degrees.
  const gn::ImageMesh m = gn::meshimage(200, 300, 0.01, {5, 5}, 90);
  const double corners[4][2] = {{5, 5}, {5, 8}, {3, 8}, {3, 5}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(m.P(k, 0), corners[k][0], 1e-12) << k;
    EXPECT_NEAR(m.P(k, 1), corners[k][1], 1e-12) << k;
  }
  // The node grid: first row at the picture's first edge, first column at its first corner.
  EXPECT_NEAR(m.X(0, 0), 5, 1e-12);
  EXPECT_NEAR(m.Y(0, 1), 8, 1e-12);
  EXPECT_NEAR(m.X(1, 1), 3, 1e-12);
}

}  // namespace
