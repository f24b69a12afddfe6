#include "mesh/planecut.hpp"

#include <gtest/gtest.h>
#include <cmath>
#include <random>

#include "mesh/trianglegeometry.hpp"
#include "mesh/triangletables.hpp"

namespace {

using rt::Matrix;

gn::PlaneCut cut(const Matrix& tri, const std::vector<double>& X, const std::vector<double>& Y,
                 const std::vector<double>& Z, std::vector<double> nor, std::vector<double> P0) {
  return gn::mesh_planecutnewtri3d(tri, gn::mesh_edgetabletri(tri), X, Y, Z, nor, P0);
}

// Two triangles of the unit square at z = 0.
const std::vector<double> SX{0, 1, 1, 0}, SY{0, 0, 1, 1}, SZ{0, 0, 0, 0};
const Matrix square({{1, 2, 3}, {1, 3, 4}});

TEST(PlaneCut, PlaneMissingTheMeshLeavesItUnchanged) {
  for (double side : {1.0, -1.0}) {
    const gn::PlaneCut c = cut(square, SX, SY, SZ, {0, 0, side}, {0, 0, -5});
    EXPECT_EQ(c.tri, square);
    EXPECT_EQ(c.X, SX);
    EXPECT_EQ(c.indnew, (std::vector<double>{1, 2}));
    EXPECT_EQ(c.indcut.rows, 0u);
    EXPECT_EQ(c.indt, (std::vector<double>{side, side}));
  }
}

TEST(PlaneCut, CrossedFacesBecomePiecesOnOneSide) {
  // The plane x = 0.25 crosses both faces; each piece carries its face's number.
  const gn::PlaneCut c = cut(square, SX, SY, SZ, {1, 0, 0}, {0.25, 0, 0});
  ASSERT_EQ(c.tri.rows, 6u);
  EXPECT_EQ(c.indnew, (std::vector<double>{1, 2, 1, 1, 2, 2}));
  // Points made on the edges 1-2, 1-3 and 3-4 (table order), shared by both faces.
  ASSERT_EQ(c.X.size(), 7u);
  for (std::size_t p = 4; p < 7; ++p) EXPECT_DOUBLE_EQ(c.X[p], 0.25);
  EXPECT_EQ(c.indcut, Matrix({{5, 6}, {6, 7}}));
  double area = 0;
  for (std::size_t f = 0; f < c.tri.rows; ++f) {
    for (std::size_t k = 0; k < 3; ++k) {
      const double x = c.X[static_cast<std::size_t>(c.tri(f, k)) - 1];
      EXPECT_GE((x - 0.25) * c.indt[f], 0) << f;
    }
  }
  for (double a : gn::mesh_areatri3d(c.tri, c.X, c.Y, c.Z)) area += a;
  EXPECT_NEAR(area, 1, 1e-12);
  // Orientation kept: every piece still faces +z.
  const gn::FaceNormals n = gn::mesh_normaltri3d(c.tri, c.X, c.Y, c.Z);
  for (std::size_t f = 0; f < c.tri.rows; ++f) EXPECT_NEAR(n.NOR(f, 2), 1, 1e-12);
}

TEST(PlaneCut, PlaneThroughAVertexAndAlongAnEdge) {
  // The diagonal plane x = y passes through corners 1 and 3: the shared edge 1-3 is the
  // section, nothing is split.
  const gn::PlaneCut d = cut(square, SX, SY, SZ, {1, -1, 0}, {0, 0, 0});
  EXPECT_EQ(d.tri, square);
  EXPECT_EQ(d.indcut, Matrix({{1, 3}}));
  EXPECT_EQ(d.indt, (std::vector<double>{1, -1}));
  // The plane x + y = 1 passes through corners 2 and 4 and crosses edge 1-3 at its middle:
  // each face splits in two at that point.
  const gn::PlaneCut c = cut(square, SX, SY, SZ, {1, 1, 0}, {1, 0, 0});
  ASSERT_EQ(c.tri.rows, 4u);
  ASSERT_EQ(c.X.size(), 5u);
  EXPECT_DOUBLE_EQ(c.X[4], 0.5);
  EXPECT_DOUBLE_EQ(c.Y[4], 0.5);
  EXPECT_EQ(c.indnew, (std::vector<double>{1, 2, 1, 2}));
  EXPECT_EQ(c.indcut, Matrix({{2, 5}, {4, 5}}));
}

TEST(PlaneCut, NonManifoldEdgeIsCutInEveryFace) {
  // Three fins on the edge 1-2 (along x), crossed by the plane x = 0.5.
  const std::vector<double> X{0, 1, 0.5, 0.5, 0.5}, Y{0, 0, 1, -1, 0}, Z{0, 0, 0, 0, 1};
  const Matrix fins({{1, 2, 3}, {2, 1, 4}, {1, 2, 5}});
  const gn::PlaneCut c = cut(fins, X, Y, Z, {1, 0, 0}, {0.5, 0, 0});
  // Each fin: its apex lies in the plane, one point on 1-2 shared by all three.
  ASSERT_EQ(c.X.size(), 6u);
  EXPECT_EQ(c.tri.rows, 6u);
  EXPECT_EQ(c.indnew, (std::vector<double>{1, 2, 3, 1, 2, 3}));
  for (std::size_t f = 0; f < 6; ++f) {
    bool usesPoint = false;
    for (std::size_t k = 0; k < 3; ++k) usesPoint = usesPoint || c.tri(f, k) == 6;
    EXPECT_TRUE(usesPoint) << f;
  }
  EXPECT_EQ(c.indcut.rows, 3u);
}

TEST(PlaneCut, RandomMeshesKeepAreaAndSides) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int trial = 0; trial < 20; ++trial) {
    const std::size_t n = 8;
    std::vector<double> X, Y, Z;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        X.push_back(double(i) + 0.3 * u(gen));
        Y.push_back(double(j) + 0.3 * u(gen));
        Z.push_back(u(gen));
      }
    Matrix tri(0, 3);
    for (std::size_t i = 0; i + 1 < n; ++i)
      for (std::size_t j = 0; j + 1 < n; ++j) {
        const double a = double(i * n + j + 1), b = a + double(n);
        tri.append_row({a, b, b + 1});
        tri.append_row({a, b + 1, a + 1});
      }
    const std::vector<double> nor{u(gen), u(gen), u(gen)}, P0{3.5, 3.5, 0};
    const gn::PlaneCut c = cut(tri, X, Y, Z, nor, P0);
    double before = 0, after = 0;
    for (double a : gn::mesh_areatri3d(tri, X, Y, Z)) before += a;
    for (double a : gn::mesh_areatri3d(c.tri, c.X, c.Y, c.Z)) after += a;
    EXPECT_NEAR(before, after, 1e-9) << trial;
    for (std::size_t f = 0; f < c.tri.rows; ++f)
      for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t v = static_cast<std::size_t>(c.tri(f, k)) - 1;
        const double d =
            nor[0] * (c.X[v] - P0[0]) + nor[1] * (c.Y[v] - P0[1]) + nor[2] * (c.Z[v] - P0[2]);
        EXPECT_GE(d * c.indt[f], -1e-9) << trial << " " << f;
      }
    // The section segments join points lying in the plane.
    for (std::size_t s = 0; s < c.indcut.numel(); ++s) {
      const std::size_t v = static_cast<std::size_t>(c.indcut[s]) - 1;
      EXPECT_NEAR(nor[0] * (c.X[v] - P0[0]) + nor[1] * (c.Y[v] - P0[1]) + nor[2] * (c.Z[v] - P0[2]),
                  0, 1e-9);
    }
  }
}

TEST(PlaneCut, CrossedEdgesAndTheirPoints) {
  const Matrix tabc = gn::mesh_edgetabletri(square);
  const gn::PlaneCutEdgesResult r =
      gn::mesh_planecutfaces3d(tabc, SX, SY, SZ, {0, 1, 0}, {0, 0.5, 0});
  EXPECT_EQ(r.indin, (std::vector<double>{0, 0, 1, 1}));
  EXPECT_EQ(r.indic, (std::vector<double>{2, 3, 4}));  // edges 1-3, 1-4, 2-3
  EXPECT_EQ(r.Yi, (std::vector<double>{0.5, 0.5, 0.5}));
  EXPECT_EQ(r.Xi, (std::vector<double>{0.5, 0, 1}));
}

}  // namespace
