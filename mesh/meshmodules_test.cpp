#include "mesh/meshmodules.hpp"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "mesh/picking.hpp"
#include "mesh/trianglegeometry.hpp"
#include "mesh/triangletables.hpp"

namespace {

using rt::Matrix;

struct Mesh {
  Matrix faces, vertices;
};

// A bumpy grid with holes punched at random and its faces shuffled: several domains, varied
// normals, free edges inside.
Mesh random_mesh(unsigned seed, std::size_t n = 24) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0, 1);
  Mesh m;
  m.vertices = Matrix(n * n, 3);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t v = i * n + j;
      m.vertices(v, 0) = double(i) + 0.2 * u(gen);
      m.vertices(v, 1) = double(j) + 0.2 * u(gen);
      m.vertices(v, 2) = std::round(u(gen) * 2) * 0.5;  // repeated heights: shared normals
    }
  std::vector<std::array<double, 3>> faces;
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t j = 0; j + 1 < n; ++j) {
      const double a = double(i * n + j + 1), b = a + double(n), c = b + 1, d = a + 1;
      if (u(gen) > 0.3) faces.push_back({a, b, c});
      if (u(gen) > 0.3) faces.push_back({a, c, d});
    }
  std::shuffle(faces.begin(), faces.end(), gen);
  m.faces = Matrix(faces.size(), 3);
  for (std::size_t f = 0; f < faces.size(); ++f)
    for (std::size_t c = 0; c < 3; ++c) m.faces(f, c) = faces[f][c];
  return m;
}

TEST(ModulesAgree, DomainsOnRandomMeshes) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const Mesh m = random_mesh(seed);
    const Matrix adja = gn::mesh_adjacenttabletri(gn::mesh_edgetabletri(m.faces));
    const gn::Domains a = gn::mesh_computedomains(adja, false);
    const gn::Domains b = gn::mesh_computedomains(adja, true);
    EXPECT_EQ(a.nbdom, b.nbdom) << seed;
    EXPECT_EQ(a.indifa, b.indifa) << seed;
    EXPECT_GT(a.nbdom, 1) << seed;
  }
}

TEST(ModulesAgree, VertexNormalsOnRandomMeshes) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const Mesh m = random_mesh(seed);
    const Matrix fn = gn::mesh_normaltri3d(m.faces, m.vertices).NOR;
    const gn::VertexNormals a = gn::mesh_vertexnormals(m.faces, fn, false);
    const gn::VertexNormals b = gn::mesh_vertexnormals(m.faces, fn, true);
    ASSERT_EQ(a.vnormals.rows, b.vnormals.rows);
    EXPECT_EQ(a.nfan, b.nfan);
    // Bit for bit: both sum the distinct normals in the same order.
    for (std::size_t i = 0; i < a.vnormals.numel(); ++i)
      EXPECT_EQ(a.vnormals[i], b.vnormals[i]) << seed << " " << i;
  }
}

TEST(ModulesAgree, PicksOnRandomMeshes) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-0.3, 0.3), at(1, 8);
  int hits = 0;
  for (unsigned seed = 1; seed <= 5; ++seed) {
    const Mesh m = random_mesh(seed, 10);
    const Matrix fn = gn::mesh_normaltri3d(m.faces, m.vertices).NOR;
    std::vector<double> some;
    for (double f = 1; f <= double(m.faces.rows); f += 2) some.push_back(f);
    for (int k = 0; k < 40; ++k) {
      // A slanted pick line through a random point above the grid.
      const double x = at(gen), y = at(gen);
      const Matrix line({{x + u(gen), y + u(gen), 10}, {x, y, -10}});
      for (const char* type : {"face", "NODE"})
        for (double inormal : {0.0, 1.0})
          for (const auto& indatt : {std::vector<double>{}, some}) {
            const gn::Pick a = gn::mesh_facenodeselect(type, line, m.vertices, m.faces, fn, indatt,
                                                       inormal, false);
            const gn::Pick b =
                gn::mesh_facenodeselect(type, line, m.vertices, m.faces, fn, indatt, inormal, true);
            EXPECT_EQ(a.indice, b.indice) << seed << " " << k << " " << type;
            if (std::string(type) == "NODE") {
              EXPECT_EQ(a.Pp, b.Pp);
            }
            hits += a.indice.has_value();
          }
    }
  }
  EXPECT_GT(hits, 400);  // most lines hit: the comparison is not between two misses
}

TEST(IdenticalFacesModule, CountTrailsAndFirstInstanceIsKept) {
  const std::vector<double> r =
      gn::mex_mesh_identical_faces(Matrix({{1, 2, 3}, {4, 5, 6}, {3, 1, 2}, {4, 5, 6}}));
  EXPECT_EQ(r, (std::vector<double>{0, 0, 1, 2, 2}));
  EXPECT_EQ(gn::mex_mesh_identical_faces(Matrix({{1, 2, 3}})), (std::vector<double>{0, 0}));
}

TEST(EdgeTableModule, TrailingRowHoldsTheCount) {
  const Matrix t = gn::mex_mesh_edge_table(3, Matrix({{1, 2, 3}}));
  ASSERT_EQ(t.rows, 4u);
  EXPECT_EQ(t(3, 0), 3);
}

// A strip of faces bending by 10 degrees from one to the next (a quarter cylinder), then a
// flat face at right angles to the last one.
struct Strip {
  Matrix normals, adja;
};
Strip bent_strip() {
  Strip s;
  const int n = 9;
  s.normals = Matrix(n + 1, 3);
  s.adja = Matrix(n + 1, 3, 0.0);
  for (int f = 0; f < n; ++f) {
    const double a = f * 10.0 * std::numbers::pi / 180;
    s.normals(f, 0) = std::sin(a);
    s.normals(f, 2) = std::cos(a);
  }
  s.normals(n, 0) = 0;
  s.normals(n, 2) = -1;  // folded back
  for (int f = 0; f <= n; ++f) {
    int c = 0;
    if (f > 0) s.adja(f, c++) = f;
    if (f < n) s.adja(f, c++) = f + 2;
  }
  return s;
}

TEST(ClusterModule, GroupingRules) {
  const Strip s = bent_strip();
  // Rule 1: neighbour to neighbour, the smooth bend is one cluster; the fold starts another.
  EXPECT_EQ(gn::mex_mesh_adjacent_face_select(1, 0, 18, s.normals, s.adja),
            (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2}));
  // Rule 2: within 18 degrees of the cluster's first face.
  EXPECT_EQ(gn::mex_mesh_adjacent_face_select(2, 0, 18, s.normals, s.adja),
            (std::vector<double>{1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 6}));
  // A small threshold splits every bend.
  EXPECT_EQ(gn::mex_mesh_adjacent_face_select(1, 0, 5, s.normals, s.adja).back(), 10);
  EXPECT_EQ(gn::mex_mesh_adjacent_face_select(2, 0, 18, Matrix(0, 3), Matrix(0, 3)),
            (std::vector<double>{0}));
}

TEST(GroupAreaModule, AreaSumsAndWeightedDirections) {
  const gn::GroupAreaNormals g =
      gn::mex_stl_area_normals(2, {1, 2, 1}, {1, 2, 3}, Matrix({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(g.Area, (std::vector<double>{4, 2}));
  EXPECT_EQ(g.Normal, Matrix({{0, 3, 1}, {2, 0, 0}}));
}

}  // namespace
