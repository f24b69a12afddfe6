#include "mesh/triangletables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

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

TEST(Adjacency, SizeFollowsLargestFaceNumberAndKeepsEveryNeighbour) {
  // Face 5 has neighbours 9, 2, 7, 4 (a non-manifold table): all four are kept, and the table
  // widens to four columns for it.
  const Matrix tabc({{1, 2, 5, 9}, {1, 3, 2, 5}, {2, 3, 5, 7}, {3, 4, 4, 5}});
  const Matrix adja = gn::mesh_adjacenttabletri(tabc);
  ASSERT_EQ(adja.rows, 9u);
  EXPECT_EQ(adja.row_values(4), (std::vector<double>{2, 4, 7, 9}));
  EXPECT_EQ(adja.row_values(8), (std::vector<double>{5, 0, 0, 0}));
  EXPECT_EQ(adja.row_values(0), (std::vector<double>{0, 0, 0, 0}));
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

// A closed box [x0, x0 + 10] x [y0, y0 + 10] x [0, 10] over the vertices it appends to
// `vertices` (a corner met again is not added twice), its faces turned outwards.
void appendbox(std::vector<std::array<double, 3>>& vertices,
               std::vector<std::array<double, 3>>& faces, double x0, double y0) {
  auto vertex = [&](double x, double y, double z) {
    const std::array<double, 3> p{x, y, z};
    for (std::size_t k = 0; k < vertices.size(); ++k)
      if (vertices[k] == p) return double(k + 1);
    vertices.push_back(p);
    return double(vertices.size());
  };
  double c[8];
  for (int k = 0; k < 8; ++k)
    c[k] = vertex(x0 + 10 * (k & 1), y0 + 10 * ((k >> 1) & 1), 10 * ((k >> 2) & 1));
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) {
    faces.push_back({c[q[0]], c[q[1]], c[q[2]]});
    faces.push_back({c[q[0]], c[q[2]], c[q[3]]});
  }
}

Matrix tomatrix(const std::vector<std::array<double, 3>>& rows) {
  Matrix m(rows.size(), 3);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < 3; ++c) m(r, c) = rows[r][c];
  return m;
}

TEST(Domains, FacesJoinedAtAnEdgeOfManyFacesMakeOneDomain) {
  // Two boxes touching along one vertical edge (four faces on it), and a box with one facet
  // repeated back to back (three faces on each of its edges).
  std::vector<std::array<double, 3>> v1, f1, v2, f2;
  appendbox(v1, f1, 0, 0);
  appendbox(v1, f1, 10, 10);
  appendbox(v2, f2, 0, 0);
  f2.push_back({f2[0][0], f2[0][2], f2[0][1]});
  for (const auto& faces : {tomatrix(f1), tomatrix(f2)}) {
    const Matrix adja = gn::mesh_adjacenttabletri(gn::mesh_edgetabletri(faces));
    ASSERT_EQ(adja.rows, faces.rows);
    // The table is two-sided: g is listed for f exactly when f is listed for g.
    for (std::size_t f = 0; f < adja.rows; ++f)
      for (std::size_t c = 0; c < adja.cols; ++c) {
        if (adja(f, c) == 0) continue;
        const std::vector<double> back = adja.row_values(std::size_t(adja(f, c)) - 1);
        EXPECT_NE(std::find(back.begin(), back.end(), double(f + 1)), back.end()) << f + 1;
      }
    for (bool avoid : {false, true}) {
      const gn::Domains d = gn::mesh_computedomains(adja, avoid);
      EXPECT_EQ(d.nbdom, 1) << faces.rows << " " << avoid;
      EXPECT_EQ(d.indifa, std::vector<double>(faces.rows, 1.0)) << faces.rows << " " << avoid;
    }
  }
}

TEST(Domains, EveryNumberHoldsAFaceOfAOneSidedTable) {
  // Tables where a face lists a neighbour that does not list it back: the pair is still one
  // domain, and no face reached again is moved to a later number.
  struct Case {
    Matrix adja;
    std::vector<double> indifa;
  };
  for (const Case& c : {Case{Matrix({{0, 0, 0}, {1, 0, 0}}), {1, 1}},
                        Case{Matrix({{0, 0, 0}, {0, 0, 0}, {1, 2, 0}, {0, 0, 0}}), {1, 1, 1, 2}},
                        Case{Matrix({{4, 0, 0}, {0, 0, 0}, {2, 0, 0}, {0, 0, 0}}), {1, 2, 2, 1}}})
    for (bool avoid : {false, true}) {
      const gn::Domains d = gn::mesh_computedomains(c.adja, avoid);
      EXPECT_EQ(d.indifa, c.indifa) << avoid;
      EXPECT_EQ(d.nbdom, *std::max_element(c.indifa.begin(), c.indifa.end())) << avoid;
    }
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
