/*
 * Checks wall panels through their placed points, face orientation, free edges and area. A plain
 * wall along x has exact expected values; other segment directions are checked by geometric
 * relations that hold for any direction, with a small tolerance because the placement goes through
 * a cosine and a sine.
 */
#include "mesh/verticalpanel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/runtime/errors.hpp"

namespace {

using V = std::vector<double>;

TEST(VerticalPanel, PlainWallAlongX) {
  const gn::VPanelMesh m = gn::meshvpanel(rt::Matrix({{0, 0}, {4, 0}}), 0, 2.5, 2, {});
  EXPECT_EQ(m.X.size(), 4u);
  // At this ratio the 4 by 2.5 rectangle gets no added points: two triangles, with its four sides
  // as free edges.
  EXPECT_EQ(m.tri.rows, 2u);
  EXPECT_EQ(m.tabc.rows, 4u);
  EXPECT_EQ(m.Xf, (V{0, 4, 4, 0, 0}));
  EXPECT_EQ(m.Zf, (V{0, 0, 2.5, 2.5, 0}));
  for (std::size_t f = 0; f < 2; ++f) {
    EXPECT_EQ(m.vnor(f, 0), 0);
    EXPECT_EQ(m.vnor(f, 1), -1);
    EXPECT_EQ(m.vnor(f, 2), 0);
  }
}

TEST(VerticalPanel, FacesTurnWithTheirNormal) {
  // The right-hand normal of every placed face is the panel's normal, whatever the
  // segment's direction.
  for (const rt::Matrix& P :
       {rt::Matrix({{4, 0}, {0, 0}}), rt::Matrix({{3, 5}, {1, 2}}), rt::Matrix({{0, 0}, {0, 3}})}) {
    const gn::VPanelMesh m = gn::meshvpanel(P, 1, 2, 2, {});
    const double dx = P(1, 0) - P(0, 0), dy = P(1, 1) - P(0, 1), L = std::hypot(dx, dy);
    // The plan cross product with the segment is zero exactly when a point lies on the segment's
    // line.
    for (std::size_t i = 0; i < m.X.size(); ++i)  // every point on the segment
      EXPECT_NEAR((m.X[i] - P(0, 0)) * dy - (m.Y[i] - P(0, 1)) * dx, 0, 1e-12);
    for (std::size_t f = 0; f < m.tri.rows; ++f) {
      const auto v = [&](std::size_t k) { return static_cast<std::size_t>(m.tri(f, k)) - 1; };
      const double ux = m.X[v(1)] - m.X[v(0)], uy = m.Y[v(1)] - m.Y[v(0)],
                   uz = m.Z[v(1)] - m.Z[v(0)];
      const double wx = m.X[v(2)] - m.X[v(0)], wy = m.Y[v(2)] - m.Y[v(0)],
                   wz = m.Z[v(2)] - m.Z[v(0)];
      // Cross product of two edges of the face. Its z part is left out, since the panel's normal
      // is horizontal and z would add nothing to the dot product below.
      const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz;
      EXPECT_GT(nx * m.vnor(f, 0) + ny * m.vnor(f, 1), 0);
      EXPECT_NEAR(m.vnor(f, 0), dy / L, 1e-12);
      EXPECT_NEAR(m.vnor(f, 1), -dx / L, 1e-12);
    }
  }
  const gn::VPanelMesh back = gn::meshvpanel(rt::Matrix({{4, 0}, {0, 0}}), 0, 2.5, 2, {});
  // The first point of the flat mesh lands on the segment's first point, so a reversed segment
  // starts at x = 4 and its normal turns to +y.
  EXPECT_EQ(back.X[0], 4);
  EXPECT_NEAR(back.X[1], 0, 1e-12);
  EXPECT_NEAR(back.vnor(0, 1), 1, 1e-12);
}

TEST(VerticalPanel, WindowIsCutOut) {
  const gn::VPanelMesh m = gn::meshvpanel(rt::Matrix({{0, 0}, {4, 0}}), 1, 2.5, 2,
                                          {{{1, 2, 2, 1}, {0.5, 0.5, 1.5, 1.5}}});
  double area = 0;
  for (std::size_t f = 0; f < m.tri.rows; ++f) {
    const auto v = [&](std::size_t k) { return static_cast<std::size_t>(m.tri(f, k)) - 1; };
    // Areas are signed in the x-z plane, so a face turned the wrong way would lower the sum
    // instead of going unnoticed.
    area += ((m.X[v(1)] - m.X[v(0)]) * (m.Z[v(2)] - m.Z[v(0)]) -
             (m.X[v(2)] - m.X[v(0)]) * (m.Z[v(1)] - m.Z[v(0)])) /
            2;
  }
  EXPECT_NEAR(area, 4 * 2.5 - 1, 1e-12);
  // Four edges of the outline and four around the window.
  EXPECT_EQ(m.tabc.rows, 8u);
  bool corner = false;
  for (std::size_t i = 0; i < m.X.size(); ++i) corner |= m.X[i] == 2 && m.Z[i] == 2.5;
  EXPECT_TRUE(corner) << "the window's corner (2, 1 + 1.5) is a point";
}

TEST(VerticalPanel, ZeroLengthSegmentIsRefused) {
  EXPECT_THROW(gn::meshvpanel(rt::Matrix({{1, 1}, {1, 1}}), 0, 2, 2, {}), rt::RuntimeError);
}

}  // namespace
