#include "mesh/viewpointcut.hpp"

#include <gtest/gtest.h>

#include "platform/runtime/errors.hpp"

namespace {

using rt::Matrix;

// Object rows of the scene triangle set: face range in columns 3-4, colour in 7-9.
Matrix object_rows(std::initializer_list<std::array<double, 5>> rows) {
  Matrix m(rows.size(), 9, 0.0);
  std::size_t r = 0;
  for (const auto& x : rows) {
    m(r, 2) = x[0];
    m(r, 3) = x[1];
    m(r, 6) = x[2];
    m(r, 7) = x[3];
    m(r, 8) = x[4];
    ++r;
  }
  return m;
}

struct Scene {
  std::vector<double> X, Y, Z;
  Matrix faces, normals;
};

// Face 1 above everything, face 2 with two corners below z = 1, face 3 with one corner below.
Scene three_faces() {
  return {{0, 1, 0, 0, 1, 0, 0, 1, 0},
          {0, 0, 1, 0, 0, 1, 0, 0, 1},
          {5, 5, 6, 0, 0, 2, 0, 2, 2},
          Matrix({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}),
          Matrix({{0, 0, 1}, {0, 1, 0}, {1, 0, 0}})};
}

TEST(ViewpointCut, SplitsCrossingFacesAndKeepsColoursAndNormals) {
  const Scene s = three_faces();
  const gn::CutMesh c = gn::cutmesh({7, 7, 1}, s.X, s.Y, s.Z, s.faces, s.normals,
                                    object_rows({{1, 1, 1, 0, 0}, {2, 3, 0, 1, 0}}));
  // Crossing edges in table order: 4-6, 5-6 (face 2), 7-8, 7-9 (face 3): points 10 to 13.
  ASSERT_EQ(c.X.size(), 13u);
  EXPECT_NEAR(c.Z[9], 1, 1e-9);
  EXPECT_NEAR(c.Y[9], 0.5, 1e-9);  // halfway up edge 4-6
  EXPECT_EQ(c.Faces, Matrix({{1, 2, 3}, {6, 10, 11}, {8, 12, 9}, {9, 12, 13}}));
  EXPECT_EQ(c.Fnormals, Matrix({{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}}));
  EXPECT_EQ(c.FaceColors, Matrix({{1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}));
}

TEST(ViewpointCut, WhollyAboveOrBelowAndOneColourRow) {
  const Scene s = three_faces();
  const gn::CutMesh above =
      gn::cutmesh({0, 0, -1}, s.X, s.Y, s.Z, s.faces, s.normals, Matrix({{0.5, 0.5, 0.5}}));
  EXPECT_EQ(above.Faces, s.faces);
  EXPECT_EQ(above.X, s.X);
  EXPECT_EQ(above.FaceColors, Matrix(3, 3, 0.5));
  const gn::CutMesh below =
      gn::cutmesh({0, 0, 10}, s.X, s.Y, s.Z, s.faces, s.normals, Matrix({{0.5, 0.5, 0.5}}));
  EXPECT_EQ(below.Faces.rows, 0u);
  EXPECT_EQ(below.Fnormals.rows, 0u);
  EXPECT_EQ(below.FaceColors.rows, 0u);
  EXPECT_EQ(below.Z, s.Z);
  // Without colour rows no colours are made.
  EXPECT_TRUE(
      gn::cutmesh({0, 0, 1}, s.X, s.Y, s.Z, s.faces, s.normals, Matrix()).FaceColors.empty());
}

TEST(ViewpointCut, VertexAtViewHeightCountsBelow) {
  // Corner 1 at exactly the view point's height: the plane is 1e-10 higher, so face 1 loses
  // that corner and splits into two triangles.
  const gn::CutMesh c = gn::cutmesh({0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {1, 2, 2}, Matrix({{1, 2, 3}}),
                                    Matrix({{0, 0, 1}}), Matrix({{1, 1, 1}}));
  EXPECT_EQ(c.Faces, Matrix({{2, 4, 3}, {3, 4, 5}}));
  EXPECT_NEAR(c.Z[3], 1 + 1e-10, 1e-15);
}

TEST(ViewpointCut, VertexExactlyOnTheCutPlaneIsCutNotFaulted) {
  // Heights -1, zobs, 1: one corner below, one on the plane, one above; a single crossing
  // edge. The face keeps its orientation with the corner below moved onto the plane.
  const double zobs = 0 + gn::param_epsilonzviewpoint();
  const gn::CutMesh c = gn::cutmesh({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, zobs, 1},
                                    Matrix({{1, 2, 3}}), Matrix({{0, 0, 1}}), Matrix({{1, 1, 1}}));
  EXPECT_EQ(c.Faces, Matrix({{4, 2, 3}}));
  ASSERT_EQ(c.Z.size(), 4u);
  EXPECT_NEAR(c.Z[3], zobs, 1e-15);
  EXPECT_DOUBLE_EQ(c.Y[3], (zobs + 1) / 2);
}

TEST(ViewpointCut, ObjectRowsThatDoNotCoverTheFacesAreRefused) {
  const Scene s = three_faces();
  EXPECT_THROW(
      gn::cutmesh({0, 0, 1}, s.X, s.Y, s.Z, s.faces, s.normals, object_rows({{1, 2, 1, 0, 0}})),
      rt::RuntimeError);
  EXPECT_THROW(gn::cutmesh({0, 0, 1}, s.X, s.Y, s.Z, s.faces, s.normals, Matrix(1, 5, 1.0)),
               rt::RuntimeError);
  EXPECT_THROW(gn::cutmesh({0, 0, 1}, s.X, s.Y, s.Z, s.faces, Matrix({{0, 0, 1}}), Matrix()),
               rt::RuntimeError);
}

TEST(ViewpointCut, Parameters) {
  EXPECT_EQ(gn::param_epsilonzviewpoint(), 1e-10);
  EXPECT_EQ(gn::param_projectionaxeszmin().zmin, -1000);
  EXPECT_EQ(gn::param_projectionaxeszmin().zmax, 1000);
}

}  // namespace
