#include "mesh/contours.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "mesh/pointinpolygon.hpp"

namespace {

using V = std::vector<double>;
using I = std::vector<int>;

// Nodes of squares centred on the origin with half sides 5, 3 and 1: 1-4, 5-8, 9-12, and a
// separate square 13-16 at x 20..22.
const V kX{-5, 5, 5, -5, -3, 3, 3, -3, -1, 1, 1, -1, 20, 22, 22, 20};
const V kY{-5, -5, 5, 5, -3, -3, 3, 3, -1, -1, 1, 1, 0, 0, 2, 2};

rt::Matrix square(int first) {
  return rt::Matrix({{double(first), double(first + 1)},
                     {double(first + 1), double(first + 2)},
                     {double(first + 2), double(first + 3)},
                     {double(first + 3), double(first)}});
}

rt::Matrix stack(std::initializer_list<rt::Matrix> parts) {
  rt::Matrix m;
  for (const rt::Matrix& p : parts)
    for (std::size_t r = 0; r < p.rows; ++r) m.append_row(p.row_values(r));
  return m;
}

TEST(Contours, EdgesChainIntoClosedLoops) {
  // Any order and direction of the edges.
  EXPECT_EQ(gn::mesh_contours(rt::Matrix({{3, 2}, {1, 4}, {1, 2}, {4, 3}})), (I{0, 3, 2, 1, 4, 0}));
  EXPECT_EQ(gn::mesh_contours(stack({square(1), square(13)})),
            (I{0, 1, 2, 3, 4, 0, 13, 14, 15, 16, 0}));
  // An edge table: only the free edges count (the diagonal 1-3 is shared).
  EXPECT_EQ(gn::mesh_contours(
                rt::Matrix({{1, 2, 1, 0}, {2, 3, 1, 0}, {1, 3, 1, 2}, {3, 4, 2, 0}, {1, 4, 2, 0}})),
            (I{0, 1, 2, 3, 4, 0}));
  // An open chain, and a loop with a dangling edge (as many edges as nodes): no contour.
  EXPECT_TRUE(gn::mesh_contours(rt::Matrix({{1, 2}, {2, 3}, {3, 4}})).empty());
  EXPECT_TRUE(gn::mesh_contours(rt::Matrix({{1, 2}, {2, 3}, {3, 1}, {3, 4}})).empty());
  EXPECT_EQ(gn::mesh_contours(stack({rt::Matrix({{1, 2}, {2, 3}}), square(13)})),
            (I{0, 13, 14, 15, 16, 0}));
}

TEST(Contours, NestingMatrix) {
  const I indco = gn::mesh_contours(stack({square(1), square(5), square(13)}));
  EXPECT_EQ(gn::mesh_interiorcontours(indco, kX, kY),
            rt::Matrix({{0, 1, 0}, {0, 0, 0}, {0, 0, 0}}));
  EXPECT_TRUE(gn::mesh_interiorcontours(gn::mesh_contours(square(1)), kX, kY).empty());
  // A square straddling another: some of its points inside the first, none of the first's
  // inside it.
  const V x{0, 4, 4, 0, 2, 6, 6, 2}, y{0, 0, 4, 4, 1, 1, 3, 3};
  EXPECT_EQ(gn::mesh_interiorcontours(gn::mesh_contours(stack({square(1), square(5)})), x, y),
            rt::Matrix({{0, -1}, {0, 0}}));
}

TEST(Contours, ShrinkAlongTheBisectors) {
  const gn::PlanPolygon ccw = gn::mesh_shrinkpolygon(0.1, {0, 1, 1, 0}, {0, 0, 1, 1});
  const gn::PlanPolygon cw = gn::mesh_shrinkpolygon(0.1, {0, 0, 1, 1}, {0, 1, 1, 0});
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(ccw.x[i], i == 0 || i == 3 ? 0.1 : 0.9, 1e-12);
    EXPECT_NEAR(ccw.y[i], i < 2 ? 0.1 : 0.9, 1e-12);
  }
  EXPECT_NEAR(cw.x[0], 0.1, 1e-12);
  EXPECT_NEAR(cw.y[1], 0.9, 1e-12);
  const gn::PlanPolygon grown = gn::mesh_shrinkpolygon(-0.1, {0, 1, 1, 0}, {0, 0, 1, 1});
  EXPECT_NEAR(grown.x[0], -0.1, 1e-12);
  // A straight vertex moves by exactly r; 0 leaves the polygon as it is.
  const gn::PlanPolygon straight = gn::mesh_shrinkpolygon(0.1, {0, 1, 2, 2, 0}, {0, 0, 0, 1, 1});
  EXPECT_NEAR(straight.x[1], 1, 1e-12);
  EXPECT_NEAR(straight.y[1], 0.1, 1e-12);
  const gn::PlanPolygon same = gn::mesh_shrinkpolygon(0, {0, 1, 1}, {0, 0, 1});
  EXPECT_EQ(same.x, (V{0, 1, 1}));
  // A repeated vertex still gets a finite offset point.
  const gn::PlanPolygon rep = gn::mesh_shrinkpolygon(0.1, {0, 1, 1, 1, 0}, {0, 0, 0, 1, 1});
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_TRUE(std::isfinite(rep.x[i]) && std::isfinite(rep.y[i]));
  EXPECT_NEAR(rep.x[2], 0.9, 1e-12);
  EXPECT_NEAR(rep.y[2], 0.1, 1e-12);
}

TEST(Contours, MeshOfOneSquareShrunkByTheMargin) {
  testing::internal::CaptureStdout();
  const gn::ContourMesh m =
      gn::mesh_meshgeneralcontours(rt::Matrix({{3, 2}, {1, 4}, {2, 1}, {4, 3}}), kX, kY, 1, 0.5);
  testing::internal::GetCapturedStdout();
  EXPECT_NEAR(*std::min_element(m.Xs.begin(), m.Xs.end()), -4.5, 1e-12);
  EXPECT_NEAR(*std::max_element(m.Ys.begin(), m.Ys.end()), 4.5, 1e-12);
  EXPECT_EQ(m.tris.rows, 2u * 9 * 9);
  EXPECT_TRUE(gn::mesh_meshgeneralcontours(rt::Matrix({{1, 2}, {2, 3}}), kX, kY, 1, 0).Xs.empty());
}

TEST(Contours, RegionsOneAfterTheOther) {
  testing::internal::CaptureStdout();
  const gn::ContourMesh m =
      gn::mesh_meshgeneralcontours(stack({square(1), square(13)}), kX, kY, 1, 0);
  testing::internal::GetCapturedStdout();
  // 11 x 11 nodes for the big square, then 3 x 3 for the small one.
  ASSERT_EQ(m.Xs.size(), 121u + 9u);
  EXPECT_EQ(m.Xs[121], 20);
  // The small square's triangles (rows 201-208) number its nodes after the big one's.
  EXPECT_EQ(*std::min_element(m.tris.data.begin() + 200, m.tris.data.begin() + 208), 122);
  double maxnode = 0;
  for (double v : m.tris.data) maxnode = std::max(maxnode, v);
  EXPECT_EQ(maxnode, 130);
}

TEST(Contours, HoleGrowsByTheMarginAndIslandsAreMeshed) {
  testing::internal::CaptureStdout();
  const gn::ContourMesh ring =
      gn::mesh_meshgeneralcontours(stack({square(1), square(5)}), kX, kY, 0.5, 0.25);
  const gn::ContourMesh three =
      gn::mesh_meshgeneralcontours(stack({square(1), square(5), square(9)}), kX, kY, 0.5, 0);
  testing::internal::GetCapturedStdout();
  // The ring keeps 0.25 from both its contours: nodes between half sides 3.25 and 4.75.
  for (std::size_t i = 0; i < ring.Xs.size(); ++i) {
    const double d = std::max(std::fabs(ring.Xs[i]), std::fabs(ring.Ys[i]));
    EXPECT_GE(d, 3.25 - 1e-9);
    EXPECT_LE(d, 4.75 + 1e-9);
  }
  double area = 0;
  for (std::size_t f = 0; f < ring.tris.rows; ++f) {
    const auto v = [&](std::size_t k) { return static_cast<std::size_t>(ring.tris(f, k)) - 1; };
    area += ((ring.Xs[v(1)] - ring.Xs[v(0)]) * (ring.Ys[v(2)] - ring.Ys[v(0)]) -
             (ring.Xs[v(2)] - ring.Xs[v(0)]) * (ring.Ys[v(1)] - ring.Ys[v(0)])) /
            2;
  }
  EXPECT_NEAR(area, 9.5 * 9.5 - 6.5 * 6.5, 1e-9);
  // Three nested squares: the ring, then the inner square as a region of its own.
  double inner = 0;
  for (std::size_t i = 0; i < three.Xs.size(); ++i)
    inner += std::max(std::fabs(three.Xs[i]), std::fabs(three.Ys[i])) <= 1 ? 1 : 0;
  EXPECT_EQ(inner, 25);  // the 2 x 2 square at size 0.5: 5 x 5 nodes
  for (std::size_t i = 0; i < three.Xs.size(); ++i) {
    const double d = std::max(std::fabs(three.Xs[i]), std::fabs(three.Ys[i]));
    EXPECT_TRUE(d <= 1 + 1e-9 || d >= 3 - 1e-9) << "node in the hole";
  }
}

}  // namespace
