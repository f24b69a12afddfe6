/*
 * Runs the measures of a triangle mesh on inputs small enough to work out by hand: areas, normals
 * and aspect ratios of faces, then normals at vertices, then the box and renumbering of the used
 * vertices. Face lists number vertices from 1 while results are read from row 0, so vertex 5 is
 * checked at row 4. Undefined normals are NaN, which equals nothing, itself included, and so is
 * tested with isnan.
 */
#include "mesh/trianglegeometry.hpp"

#include <gtest/gtest.h>
#include <cmath>

namespace {

using rt::Matrix;
const double nan = std::nan("");

TEST(FaceMeasures, AreasNormalsAndQuality) {
  const Matrix v({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {4, 0, 0}, {0, 0, 0}});
  // Counter-clockwise, clockwise, collinear (1 2 4), coincident corners (1 5 2).
  const Matrix tri({{1, 2, 3}, {1, 3, 2}, {1, 2, 4}, {1, 5, 2}});
  const gn::FaceNormals n = gn::mesh_normaltri3d(tri, v);
  EXPECT_EQ(n.A, (std::vector<double>{1, 1, 0, 0}));
  EXPECT_EQ(n.NOR.row_values(0), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(n.NOR.row_values(1), (std::vector<double>{0, 0, -1}));
  for (std::size_t f : {2u, 3u})
    for (std::size_t c = 0; c < 3; ++c) EXPECT_TRUE(std::isnan(n.NOR(f, c)));
  EXPECT_EQ(gn::mesh_areatri3d(tri, v), n.A);
  EXPECT_EQ(gn::mesh_areatri3d(tri, v.col(0), v.col(1), v.col(2)), n.A);

  const gn::AspectRatios q = gn::mesh_aspectratiotri3d(tri, v);
  EXPECT_DOUBLE_EQ(q.aratio[0], std::sqrt(5.0) / 1);
  EXPECT_DOUBLE_EQ(q.lmax[0], std::sqrt(5.0));
  EXPECT_DOUBLE_EQ(q.aratio[2], 4.0 / 2.0);  // collinear: longest / shortest
  EXPECT_DOUBLE_EQ(q.lmin[3], 1e-6);         // coincident corners: floored
  EXPECT_DOUBLE_EQ(q.aratio[3], 2 / 1e-6);
  // All three corners at one point.
  const gn::AspectRatios p = gn::mesh_aspectratiotri3d(Matrix({{1, 5, 5}}), v);
  // Vertex 5 coincides with vertex 1, so the longest side is 0 and the ratio must be 0, not the
  // NaN of 0 / 0.
  EXPECT_EQ(p.aratio[0], 0);
}

TEST(FaceMeasures, PlanAreas) {
  const std::vector<double> X{0, 1, 1, 0}, Y{0, 0, 1, 1};
  // Quadrilateral areas are signed: the unit square gives 1 counter-clockwise and -1 clockwise.
  // The triangle areas below are positive in either order.
  EXPECT_EQ(gn::mesh_areaquad(Matrix({{1, 2, 3, 4}, {1, 4, 3, 2}}), X, Y),
            (std::vector<double>{1, -1}));
  EXPECT_EQ(gn::mesh_areatri(Matrix({{1, 2, 3}, {1, 3, 2}}), X, Y),
            (std::vector<double>{0.5, 0.5}));
  // Four columns: nonzero 4th entry is a quadrilateral; NaN (mixed-list marker) a triangle.
  EXPECT_EQ(gn::mesh_areafaces(Matrix({{1, 2, 3, 4}, {1, 2, 3, 0}, {1, 2, 3, nan}}), X, Y),
            (std::vector<double>{1, 0.5, 0.5}));
  // Only the plan area counts: with the heights included this triangle would measure sqrt(17) / 2,
  // about 2.06.
  const Matrix v({{0, 0, 5}, {1, 0, 5}, {1, 1, 9}});
  EXPECT_EQ(gn::mesh_areafaces(Matrix({{1, 2, 3}}), v), (std::vector<double>{0.5}));
}

// Vertex normals must agree between the two computations; each case runs through both.
class VertexNormalsBoth : public ::testing::TestWithParam<bool> {};

TEST_P(VertexNormalsBoth, DistinctDirectionsCountOnce) {
  const bool avoid = GetParam();
  // Vertex 1: faces 1, 2 coplanar (+z), face 3 at right angles (+x): bisector.
  // Vertex 5 belongs to no face; vertex 7 sits on one degenerate face; vertex 8 between two
  // opposite faces.
  const Matrix faces({{1, 2, 3}, {1, 3, 4}, {1, 2, 6}, {7, 9, 10}, {8, 9, 10}, {8, 10, 9}});
  const Matrix fn({{0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {nan, nan, nan}, {0, 1, 0}, {0, -1, 0}});
  const gn::VertexNormals r = gn::mesh_vertexnormals(faces, fn, avoid);
  ASSERT_EQ(r.vnormals.rows, 10u);
  // Faces are counted whatever their normals: vertex 9 has 3, one of them the degenerate face 4.
  EXPECT_EQ(r.nfan, (std::vector<double>{3, 2, 2, 1, 0, 1, 1, 2, 3, 3}));
  // Equal normals count once, so vertex 1 gets (1, 0, 1) / sqrt(2); counting both coplanar faces
  // would tilt it to (1, 0, 2) / sqrt(5).
  const double h = std::sqrt(0.5);
  EXPECT_NEAR(r.vnormals(0, 0), h, 1e-15);
  EXPECT_NEAR(r.vnormals(0, 2), h, 1e-15);
  EXPECT_EQ(r.vnormals.row_values(4), (std::vector<double>{0, 0, 0}));
  EXPECT_TRUE(std::isnan(r.vnormals(6, 0)));
  // The normals +y and -y cancel, and the zero sum must stay zero instead of turning into NaN when
  // scaled to unit length.
  EXPECT_EQ(r.vnormals.row_values(7), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(r.vnormals.row_values(3), (std::vector<double>{0, 0, 1}));
}

TEST_P(VertexNormalsBoth, RoundingMergesNearlyEqualNormalsAndQuadsCount) {
  const bool avoid = GetParam();
  // Faces 1 and 2 differ below 1e-6 and count once; row 3 is a quadrilateral on vertex 1.
  const Matrix faces({{1, 2, 3, nan}, {1, 3, 4, nan}, {1, 4, 5, 6}});
  const Matrix fn({{0, 0, 1}, {0, 1e-7, 1}, {0, 1, 0}});
  const gn::VertexNormals r = gn::mesh_vertexnormals(faces, fn, avoid);
  // Merging affects the normals only: vertex 1 still has 3 faces. The NaN entries add no vertex.
  EXPECT_EQ(r.nfan, (std::vector<double>{3, 1, 2, 2, 1, 1}));
  const double h = std::sqrt(0.5);
  EXPECT_NEAR(r.vnormals(0, 1), h, 1e-15);
  EXPECT_NEAR(r.vnormals(0, 2), h, 1e-15);
  EXPECT_EQ(r.vnormals.row_values(5), (std::vector<double>{0, 1, 0}));
}

TEST_P(VertexNormalsBoth, InconsistentShapesGiveEmptyResults) {
  const bool avoid = GetParam();
  // Two faces with one normal, a normal of two columns, and no face at all.
  for (const auto& [faces, fn] :
       {std::pair{Matrix({{1, 2, 3}, {1, 3, 4}}), Matrix({{0, 0, 1}})},
        std::pair{Matrix({{1, 2, 3}}), Matrix({{0, 1}})}, std::pair{Matrix(0, 3), Matrix(0, 3)}}) {
    const gn::VertexNormals r = gn::mesh_vertexnormals(faces, fn, avoid);
    EXPECT_TRUE(r.vnormals.empty());
    EXPECT_TRUE(r.nfan.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(ModuleAndInProgram, VertexNormalsBoth, ::testing::Bool());

TEST(MeshCleanup, DimensionsIgnoreUnusedVerticesAndRenumbering) {
  Matrix v(9, 3);
  for (std::size_t r = 0; r < 9; ++r)
    for (std::size_t c = 0; c < 3; ++c) v(r, c) = double(10 * (r + 1) + c);
  v(0, 0) = -1000;  // unused: outside the box
  const gn::MeshDimensions d = gn::meshdimensions(Matrix({{3, 5, 9}}), v);
  EXPECT_EQ(d.cmin, (std::array<double, 3>{30, 31, 32}));
  EXPECT_EQ(d.cmax, (std::array<double, 3>{90, 91, 92}));
  EXPECT_EQ(d.dim, (std::array<double, 3>{60, 60, 60}));

  // Vertices 3, 5 and 9 become 1, 2 and 3, in ascending order; the entries 0 and NaN both come out
  // as 0.
  const gn::FacesVertices r = gn::removeunusedvertices(Matrix({{3, 5, 9}, {9, 0, nan}}), v);
  EXPECT_EQ(r.faces, Matrix({{1, 2, 3}, {3, 0, 0}}));
  EXPECT_EQ(r.vertices, v.rows_of({2, 4, 8}));
}

}  // namespace
