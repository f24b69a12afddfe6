#include "mesh/picking.hpp"

#include <gtest/gtest.h>
#include <cmath>

#include "platform/runtime/errors.hpp"

namespace {

using rt::Matrix;
const double nan = std::nan("");

// Two overlapping unit triangles seen from above: face 1 at z = 0 facing up, face 2 at z = 1
// facing down; a quadrangle (face 3) at z = -1 beside them.
struct Scene {
  Matrix vertices = Matrix({{0, 0, 0},
                            {1, 0, 0},
                            {0, 1, 0},
                            {0, 0, 1},
                            {1, 0, 1},
                            {0, 1, 1},
                            {2, 0, -1},
                            {3, 0, -1},
                            {3, 1, -1},
                            {2, 1, -1}});
  Matrix faces = Matrix({{1, 2, 3, nan}, {4, 6, 5, nan}, {7, 8, 9, 10}});
  Matrix normals = Matrix({{0, 0, 1}, {0, 0, -1}, {0, 0, 1}});
};

Matrix line_at(double x, double y) {
  return Matrix({{x, y, 10}, {x, y, -10}});
}

class PickBoth : public ::testing::TestWithParam<bool> {};

TEST_P(PickBoth, NearestFaceFacingRuleAndSubsets) {
  const Scene s;
  const bool avoid = GetParam();
  auto pick = [&](const char* type, double x, double y, std::vector<double> indatt,
                  double inormal) {
    return gn::mesh_facenodeselect(type, line_at(x, y), s.vertices, s.faces, s.normals, indatt,
                                   inormal, avoid);
  };
  EXPECT_EQ(pick("face", 0.2, 0.2, {}, 0).indice, 2.0);  // nearer the viewer
  EXPECT_EQ(pick("face", 0.2, 0.2, {}, 1).indice, 1.0);  // face 2 is turned away
  EXPECT_EQ(pick("face", 0.2, 0.2, {1, 3}, 0).indice, 1.0);
  EXPECT_FALSE(pick("face", 5, 5, {}, 0).indice.has_value());
  EXPECT_TRUE(pick("face", 5, 5, {}, 0).Pp.empty());
  // On the shared edge within the tolerance.
  EXPECT_EQ(pick("face", 0.5, 0.5 + 5e-5, {1}, 0).indice, 1.0);
  // A quadrangle through its second triangle (1 3 4), and its nodes.
  EXPECT_EQ(pick("face", 2.1, 0.9, {}, 1).indice, 3.0);
  EXPECT_EQ(pick("node", 2.1, 0.9, {}, 1).indice, 10.0);
  EXPECT_EQ(pick("Node", 2.9, 0.1, {}, 1).indice, 8.0);
  // A subset: the face number in the full list; a vertex is never mapped.
  EXPECT_EQ(pick("face", 2.5, 0.5, {3}, 1).indice, 3.0);
  const gn::Pick n = pick("node", 0.4, 0.4, {1}, 1);  // xi = eta = 0.4: corner 1
  EXPECT_EQ(n.indice, 1.0);
  ASSERT_EQ(n.Pp.size(), 3u);
  EXPECT_NEAR(n.Pp[0], 0.4, 1e-12);
  EXPECT_NEAR(n.Pp[1], 0.4, 1e-12);
  EXPECT_NEAR(n.Pp[2], 0, 1e-12);
  EXPECT_EQ(pick("node", 0.6, 0.1, {1}, 1).indice, 2.0);
  EXPECT_EQ(pick("node", 0.1, 0.6, {1}, 1).indice, 3.0);
}

TEST_P(PickBoth, EqualDepthGivesTheLowerFace) {
  const Scene s;
  const Matrix faces({{1, 2, 3}, {1, 2, 3}});
  const gn::Pick p = gn::mesh_facenodeselect("face", line_at(0.2, 0.2), s.vertices, faces,
                                             Matrix({{0, 0, 1}, {0, 0, 1}}), {}, 1, GetParam());
  EXPECT_EQ(p.indice, 1.0);
}

TEST_P(PickBoth, SubsetNamingAMissingFaceIsAnError) {
  const Scene s;
  EXPECT_THROW(gn::mesh_facenodeselect("face", line_at(0.2, 0.2), s.vertices, s.faces, s.normals,
                                       {4}, 1, GetParam()),
               rt::RuntimeError);
}

INSTANTIATE_TEST_SUITE_P(ModuleAndInProgram, PickBoth, ::testing::Bool());

TEST(LocalCoordinates, InsideOutsideDegenerate) {
  const auto le = gn::mesh_xietatri2d(0.25, 0.5, {0, 1, 0}, {0, 0, 1});
  ASSERT_TRUE(le);
  EXPECT_DOUBLE_EQ(le->xi, 0.25);
  EXPECT_DOUBLE_EQ(le->eta, 0.5);
  // Clockwise triangle: same local coordinates.
  const auto cw = gn::mesh_xietatri2d(0.25, 0.5, {0, 0, 1}, {0, 1, 0});
  ASSERT_TRUE(cw);
  EXPECT_DOUBLE_EQ(cw->xi, 0.5);
  EXPECT_DOUBLE_EQ(cw->eta, 0.25);
  EXPECT_TRUE(gn::mesh_xietatri2d(0.5, 0.5 + 5e-5, {0, 1, 0}, {0, 0, 1}));
  EXPECT_FALSE(gn::mesh_xietatri2d(0.5, 0.5 + 2e-4, {0, 1, 0}, {0, 0, 1}));
  EXPECT_FALSE(gn::mesh_xietatri2d(0.1, 0.1, {0, 1, 2}, {0, 1, 2}));
}

TEST(LineSphere, TwoOneOrNoPoints) {
  // Through the centre: two points Rs either side of it.
  auto r = gn::intersectiondroitesphere({0, 0, 10}, {0, 0, -10}, {0, 0, 1}, 2);
  ASSERT_EQ(r.tdr.size(), 2u);
  EXPECT_DOUBLE_EQ(r.zi[0], 3);
  EXPECT_DOUBLE_EQ(r.zi[1], -1);
  EXPECT_LT(r.tdr[0], r.tdr[1]);
  // Off the centre by 1 in x, radius 2: z = ±sqrt(3).
  r = gn::intersectiondroitesphere(1, 0, 10, 1, 0, -10, 0, 0, 0, 2);
  ASSERT_EQ(r.zi.size(), 2u);
  EXPECT_NEAR(r.zi[0], std::sqrt(3.0), 1e-12);
  EXPECT_NEAR(r.zi[1], -std::sqrt(3.0), 1e-12);
  // Tangent: one point.
  r = gn::intersectiondroitesphere({2, 0, 10}, {2, 0, -10}, {0, 0, 0}, 2);
  ASSERT_EQ(r.zi.size(), 1u);
  EXPECT_NEAR(r.zi[0], 0, 1e-12);
  EXPECT_TRUE(gn::intersectiondroitesphere({3, 0, 10}, {3, 0, -10}, {0, 0, 0}, 2).tdr.empty());
  EXPECT_TRUE(gn::intersectiondroitesphere({0, 0, 0}, {0, 0, 1e-7}, {0, 0, 0}, 1).tdr.empty());
}

}  // namespace
