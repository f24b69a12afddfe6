#include "mesh/triangletables.hpp"

#include <gtest/gtest.h>
#include <cmath>

namespace {

using rt::Matrix;

TEST(EdgeTable, OneTriangleHasThreeFreeEdges) {
  EXPECT_EQ(gn::mesh_edgetabletri(Matrix({{1, 2, 3}})),
            Matrix({{1, 2, 1, 0}, {1, 3, 1, 0}, {2, 3, 1, 0}}));
}

TEST(EdgeTable, TwoTrianglesShareOneInteriorEdge) {
  const Matrix tabc = gn::mesh_edgetabletri(Matrix({{1, 2, 3}, {2, 4, 3}}));
  EXPECT_EQ(tabc, Matrix({{1, 2, 1, 0}, {1, 3, 1, 0}, {2, 3, 1, 2}, {2, 4, 2, 0}, {3, 4, 2, 0}}));
  EXPECT_EQ(gn::mesh_adjacenttabletri(tabc), Matrix({{2, 0, 0}, {1, 0, 0}}));
}

TEST(EdgeTable, NonManifoldEdgeChainsItsFaces) {
  // Three faces on edge 1-2: two rows chaining them, no false free edge on 1-2.
  const Matrix tabc = gn::mesh_edgetabletri(Matrix({{1, 2, 3}, {2, 1, 4}, {1, 2, 5}}));
  EXPECT_EQ(tabc.rows, 8u);
  EXPECT_EQ(tabc.row_values(0), (std::vector<double>{1, 2, 1, 2}));
  EXPECT_EQ(tabc.row_values(1), (std::vector<double>{1, 2, 2, 3}));
  const gn::Domains d = gn::mesh_computedomains(gn::mesh_adjacenttabletri(tabc));
  EXPECT_EQ(d.nbdom, 1);
}

TEST(Adjacency, SizeFollowsLargestFaceNumberAndKeepsThreeSmallest) {
  // Face 5 has neighbours 9, 2, 7, 4 (a non-manifold table): the three smallest are kept.
  const Matrix tabc({{1, 2, 5, 9}, {1, 3, 2, 5}, {2, 3, 5, 7}, {3, 4, 4, 5}});
  const Matrix adja = gn::mesh_adjacenttabletri(tabc);
  ASSERT_EQ(adja.rows, 9u);
  EXPECT_EQ(adja.row_values(4), (std::vector<double>{2, 4, 7}));
  EXPECT_EQ(adja.row_values(8), (std::vector<double>{5, 0, 0}));
  EXPECT_EQ(adja.row_values(0), (std::vector<double>{0, 0, 0}));
  // Six-column tables give the same result.
  Matrix six(tabc.rows, 6, 9.0);
  for (std::size_t r = 0; r < tabc.rows; ++r)
    for (std::size_t c = 0; c < 4; ++c) six(r, c) = tabc(r, c);
  EXPECT_EQ(gn::mesh_adjacenttabletri(six), adja);
  EXPECT_EQ(gn::mesh_adjacenttabletri(Matrix({{1, 2, 3, 0}})), Matrix(3, 3, 0.0));
}

TEST(SharpEdges, AngleRuleNearlyOppositeNormalsAndNaN) {
  // Edge rows: two interior edges (faces 1-2 at right angles, faces 2-3 opposite), one
  // interior edge next to a degenerate face 4, and two free edges.
  const Matrix tabc({{1, 2, 1, 0}, {1, 3, 1, 2}, {2, 3, 2, 3}, {2, 4, 3, 4}, {3, 4, 3, 0}});
  const double nan = std::nan("");
  const Matrix normals({{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {nan, nan, nan}});
  EXPECT_EQ(gn::mesh_findsharpedges(tabc, normals, 20, 1), (std::vector<double>{2, 1, 5}));
  EXPECT_EQ(gn::mesh_findsharpedges(tabc, normals, 20), (std::vector<double>{2, 3, 1, 5}));
  // Right angles are smooth once alpha exceeds 90 degrees.
  EXPECT_EQ(gn::mesh_findsharpedges(tabc, normals, 100, 1), (std::vector<double>{1, 5}));
  EXPECT_TRUE(gn::mesh_findsharpedges(Matrix(0, 4), normals, 20, 1).empty());
}

TEST(Frontier, FreeEdgeLinesWithNaNBreaks) {
  const Matrix tabc({{1, 2, 1, 0}, {2, 3, 1, 2}, {3, 1, 2, 0}});
  const Matrix vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 2}});
  const gn::FrontierLines f = gn::mesh_frontier3d(tabc, vertices);
  EXPECT_EQ(f.ind, (std::vector<double>{1, 3}));
  ASSERT_EQ(f.Xfr.size(), 6u);
  EXPECT_EQ(f.Xfr[0], 0);
  EXPECT_EQ(f.Xfr[1], 1);
  EXPECT_TRUE(std::isnan(f.Xfr[2]));
  EXPECT_EQ(f.Zfr[3], 2);
  EXPECT_EQ(f.Zfr[4], 0);
  EXPECT_TRUE(std::isnan(f.Zfr[5]));
  const gn::FrontierLines none = gn::mesh_frontier3d(Matrix({{1, 2, 1, 2}}), vertices);
  EXPECT_TRUE(none.ind.empty() && none.Xfr.empty() && none.Yfr.empty() && none.Zfr.empty());
}

TEST(Domains, NumberedByLowestFaceInBothComputations) {
  // Three separate triangles and a fourth joined to the third.
  const Matrix faces({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {8, 10, 9}});
  const Matrix adja = gn::mesh_adjacenttabletri(gn::mesh_edgetabletri(faces));
  for (bool avoid : {false, true}) {
    const gn::Domains d = gn::mesh_computedomains(adja, avoid);
    EXPECT_EQ(d.nbdom, 3) << avoid;
    EXPECT_EQ(d.indifa, (std::vector<double>{1, 2, 3, 3})) << avoid;
  }
  // Numbering follows the lowest face, not the order faces are reached.
  const Matrix adja2({{3, 0, 0}, {4, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  for (bool avoid : {false, true})
    EXPECT_EQ(gn::mesh_computedomains(adja2, avoid).indifa, (std::vector<double>{1, 2, 1, 2}));
}

TEST(IdenticalFaces, RepeatsInTheSameCyclicOrderAreMarked) {
  const Matrix faces({{1, 2, 3}, {2, 3, 1}, {3, 2, 1}, {4, 5, 6}, {1, 2, 3}});
  const gn::IdenticalFaces r = gn::mesh_identicalfaces(faces);
  EXPECT_EQ(r.nbid, 2);
  EXPECT_EQ(r.indi, (std::vector<double>{0, 1, 0, 0, 1}));
  const gn::IdenticalFaces none = gn::mesh_identicalfaces(Matrix({{1, 2, 3}, {1, 3, 4}}));
  EXPECT_EQ(none.nbid, 0);
  EXPECT_EQ(none.indi, (std::vector<double>{0, 0}));
}

}  // namespace
