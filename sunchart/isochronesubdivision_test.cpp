/*
 * Checks the subdivision from outside, through the vertex, face and origin lists it returns for
 * small hand-made meshes. The tests lean on the grid's numbering: each face owns one block of
 * points, stored row by row from the edge A->B up to the single point C, so an edge point is
 * reached by index arithmetic. Positions are judged by the angles they make at the origin, which
 * is the view point, and face numbers by exact comparison.
 */
#include "sunchart/isochronesubdivision.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/runtime/errors.hpp"

namespace {

using gn::EquatorialMesh;
using Point = std::array<double, 3>;
using Face = std::array<std::uint32_t, 3>;

// Unsigned angle at the origin, in radians; a null vector would give 0/0, and the NaN would fail
// the comparison.
double angle(const Point& a, const Point& b) {
  const double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  return std::acos(d / std::sqrt((a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) *
                                 (b[0] * b[0] + b[1] * b[1] + b[2] * b[2])));
}

// The triangles share no corner, and origins start at 100 so that a face number written in place
// of its origin shows up.
EquatorialMesh faces(std::size_t nf) {
  EquatorialMesh m;
  for (std::size_t f = 0; f < nf; ++f) {
    const double s = static_cast<double>(f);
    m.vertices.push_back({10 + s, 0, 1});
    m.vertices.push_back({10, 5 + s, 2});
    m.vertices.push_back({9, 1, 7 + s});
    const auto b = static_cast<std::uint32_t>(3 * f);
    m.faces.push_back({b, b + 1, b + 2});
    m.origin.push_back(static_cast<std::uint32_t>(100 + f));
  }
  return m;
}

TEST(IsochroneSubdivision, NoInsertedPointCopiesEveryCorner) {
  EquatorialMesh m = faces(2);
  m.vertices.push_back({1, 1, 1});  // used by no face: dropped
  const EquatorialMesh s = gn::subdivideconstantangle(m, 0);
  EXPECT_EQ(s.vertices, std::vector<Point>(m.vertices.begin(), m.vertices.begin() + 6));
  EXPECT_EQ(s.faces, (std::vector<Face>{{0, 1, 2}, {3, 4, 5}}));
  EXPECT_EQ(s.origin, m.origin);
}

TEST(IsochroneSubdivision, EdgeMiddlePointHalvesTheViewAngle) {
  // Seen from the origin, A = (10,0,0) and B = (0,20,0) are 90 degrees apart: the point
  // that halves the angle is (20/3, 20/3, 0), not the midpoint (5, 10, 0).
  EquatorialMesh m;
  m.vertices = {{10, 0, 0}, {0, 20, 0}, {0, 0, 10}};
  m.faces = {{0, 1, 2}};
  m.origin = {0};
  const EquatorialMesh s = gn::subdivideconstantangle(m, 1);
  ASSERT_EQ(s.vertices.size(), 6u);
  ASSERT_EQ(s.faces.size(), 4u);
  EXPECT_NEAR(s.vertices[1][0], 20.0 / 3, 1e-12);
  EXPECT_NEAR(s.vertices[1][1], 20.0 / 3, 1e-12);
  EXPECT_NEAR(s.vertices[1][2], 0, 1e-12);
  // The grid (1 2 4), (2 3 5), (2 5 4), (4 5 6) of the reference triangle.
  EXPECT_EQ(s.faces, (std::vector<Face>{{0, 1, 3}, {1, 2, 4}, {1, 4, 3}, {3, 4, 5}}));
  // Corners stay, the inner edge points of B->C and A->C halve their angles too.
  EXPECT_EQ(s.vertices[0], m.vertices[0]);
  // With nr = 1 the rows hold vertices 0-2, 3-4 and 5, so B ends the first row at nr + 1 = 2 and C
  // is the last point.
  EXPECT_EQ(s.vertices[2], m.vertices[1]);
  EXPECT_EQ(s.vertices[5], m.vertices[2]);
  EXPECT_NEAR(angle(s.vertices[4], m.vertices[1]), angle(s.vertices[4], m.vertices[2]), 1e-12);
  EXPECT_NEAR(angle(s.vertices[3], m.vertices[0]), angle(s.vertices[3], m.vertices[2]), 1e-12);
}

TEST(IsochroneSubdivision, EdgesSeenUnderEqualStepsAndEvenlyWhenNarrow) {
  const int nr = 4;
  EquatorialMesh m;
  // Edge A->B wide (90 degrees); edge A->C seen under less than 0.001 rad.
  m.vertices = {{10, 0, 0}, {0, 30, 0}, {1000, 0, 0.5}};
  m.faces = {{0, 1, 2}};
  m.origin = {0};
  const EquatorialMesh s = gn::subdivideconstantangle(m, nr);
  // Five steps of 18 degrees; measuring each point from A also exposes an error that builds up
  // along the edge.
  const double step = angle(m.vertices[0], m.vertices[1]) / (nr + 1);
  for (int k = 1; k <= nr; ++k)
    EXPECT_NEAR(angle(m.vertices[0], s.vertices[static_cast<std::size_t>(k)]), k * step, 1e-12);
  // A->C: the first point of rows 2..nr+1, evenly spaced along the edge.
  std::size_t pos = nr + 2;
  for (int k = 1; k <= nr; ++k) {
    // For so narrow an edge the expected spacing is by length: the first point lies at x = 208,
    // whereas a true fifth of the angle would fall near x = 12.5.
    const double t = k / double(nr + 1);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(s.vertices[pos][c], m.vertices[0][c] + t * (m.vertices[2][c] - m.vertices[0][c]),
                  1e-9);
    // Each row is one point shorter than the last: pos runs 6, 11, 15, 18.
    pos += static_cast<std::size_t>(nr + 2 - k);
  }
}

TEST(IsochroneSubdivision, SharedEdgeGivesTheSamePointsFromBothFaces) {
  EquatorialMesh m;
  m.vertices = {{10, -3, 1}, {8, 6, 2}, {12, 1, 9}, {9, 2, -6}};
  m.faces = {{0, 1, 2}, {1, 0, 3}};  // edge 0-1 walked both ways
  m.origin = {0, 1};
  const int nr = 5;
  const EquatorialMesh s = gn::subdivideconstantangle(m, nr);
  const std::size_t npt = (nr + 2) * (nr + 3) / 2;
  // The second face walks the edge backwards, so point k pairs with nr + 1 - k: vertex 1 with 28 +
  // 5 = 33. A mismatch would open a gap between the faces.
  for (int k = 1; k <= nr; ++k)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(s.vertices[static_cast<std::size_t>(k)][c],
                  s.vertices[npt + static_cast<std::size_t>(nr + 1 - k)][c], 1e-12);
}

TEST(IsochroneSubdivision, FacesAreTheGridShiftedPerFaceInOrder) {
  const int nr = 2;
  const EquatorialMesh s = gn::subdivideconstantangle(faces(7), nr);
  const std::size_t npt = 10, nft = 9;
  ASSERT_EQ(s.vertices.size(), 7 * npt);
  ASSERT_EQ(s.faces.size(), 7 * nft);
  for (std::size_t f = 0; f < 7; ++f)
    for (std::size_t t = 0; t < nft; ++t) {
      // Face 0 has shift 0 and serves as the reference.
      for (int k = 0; k < 3; ++k) EXPECT_EQ(s.faces[f * nft + t][k], s.faces[t][k] + f * npt);
      EXPECT_EQ(s.origin[f * nft + t], 100 + f);
    }
}

TEST(IsochroneSubdivision, CountsOutOfRangeAreRefusedBeforeAllocating) {
  // Needs its own check: for nr = -1 the size formula gives 1 * 2 / 2 = 1 point, which would pass
  // the limit.
  EXPECT_THROW(gn::subdivideconstantangle(faces(1), -1), rt::RuntimeError);
  // 5e9 points would not fit 32-bit vertex numbers.
  EXPECT_THROW(gn::subdivideconstantangle(faces(1), 100000), rt::RuntimeError);
}

}  // namespace
