#include "sunchart/isochroneclip.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using gn::ClipMode;
using gn::EquatorialMesh;
using Point = std::array<double, 3>;
using Face = std::array<std::uint32_t, 3>;

constexpr double deg = std::numbers::pi / 180;

// A direction at declination d and azimuth a (degrees), 10 m from the view point.
Point dir(double d, double a) {
  return {10 * std::cos(d * deg) * std::cos(a * deg), 10 * std::cos(d * deg) * std::sin(a * deg),
          10 * std::sin(d * deg)};
}

EquatorialMesh onetriangle(const Point& u, const Point& v, const Point& w) {
  EquatorialMesh m;
  m.vertices = {u, v, w};
  m.faces = {{0, 1, 2}};
  m.origin = {7};
  return m;
}

// True when p lies on the segment a b (up to rounding).
bool onsegment(const Point& p, const Point& a, const Point& b) {
  const Point ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const Point ap{p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  const Point cr{ab[1] * ap[2] - ab[2] * ap[1], ab[2] * ap[0] - ab[0] * ap[2],
                 ab[0] * ap[1] - ab[1] * ap[0]};
  const double l2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
  const double t = (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / l2;
  return std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]) < 1e-9 * l2 && t > 0 && t < 1;
}

// Signed normal along the direction of the view: every piece keeps the turning sense of
// the triangle it was cut from.
double turning(const EquatorialMesh& m, const Face& f) {
  const Point& a = m.vertices[f[0]];
  const Point& b = m.vertices[f[1]];
  const Point& c = m.vertices[f[2]];
  const Point ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, ac{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const Point n{ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                ab[0] * ac[1] - ab[1] * ac[0]};
  return n[0] * a[0] + n[1] * a[1] + n[2] * a[2];
}

TEST(IsochroneClip, CaseTableOfTheUpperPass) {
  // Corners U, V, W at azimuths 0, 20, 40; "1" marks a corner at 50 degrees (beyond the
  // limit), "0" one at 0 degrees. Vertex 3 is `a`, vertex 4 is `b`; I<k> is the cut point
  // of edge k (1: U->V, 2: V->W, 3: W->U).
  struct Case {
    const char* code;
    int a, b;  // edge of a and of b
    Face written;
    bool appended;
    Face extra;
  };
  constexpr std::uint32_t U = 0, V = 1, W = 2, a = 3, b = 4;
  for (const Case& c :
       {Case{"100", 3, 1, {V, W, a}, true, {V, a, b}}, Case{"110", 3, 2, {W, a, b}, false, {}},
        Case{"010", 1, 2, {U, a, W}, true, {a, b, W}}, Case{"011", 1, 3, {U, a, b}, false, {}},
        Case{"001", 2, 3, {U, V, a}, true, {U, a, b}}, Case{"101", 2, 1, {V, a, b}, false, {}}}) {
    SCOPED_TRACE(c.code);
    Point p[3];
    for (int k = 0; k < 3; ++k) p[k] = dir(c.code[k] == '1' ? 50 : 0, 20.0 * k);
    EquatorialMesh m = onetriangle(p[0], p[1], p[2]);
    const double sense = turning(m, m.faces[0]);
    gn::clipdeclinationlimit(m, gn::declinations(m.vertices), gn::betamax, ClipMode::coarse);
    ASSERT_EQ(m.vertices.size(), 5u);
    EXPECT_EQ(m.faces[0], c.written);
    ASSERT_EQ(m.faces.size(), c.appended ? 2u : 1u);
    if (c.appended) {
      EXPECT_EQ(m.faces[1], c.extra);
      EXPECT_EQ(m.origin[1], 7u);
    }
    const int edgeof[2] = {c.a, c.b};
    for (int i = 0; i < 2; ++i) {
      const int e = edgeof[i];
      EXPECT_TRUE(onsegment(m.vertices[3 + i], p[e - 1], p[e % 3])) << "edge " << e;
      EXPECT_NEAR(gn::declination(m.vertices[3 + i]), gn::betamax, 1e-12);
    }
    for (const Face& f : m.faces) EXPECT_GT(turning(m, f) * sense, 0);
  }
}

TEST(IsochroneClip, LowerPassKeepsThePartAboveTheLimit) {
  EquatorialMesh m = onetriangle(dir(-60, 0), dir(0, 20), dir(0, 40));
  gn::clipdeclinationlimit(m, gn::declinations(m.vertices), gn::betamin, ClipMode::coarse);
  ASSERT_EQ(m.faces.size(), 2u);
  EXPECT_EQ(m.faces[0], (Face{1, 2, 3}));
  EXPECT_EQ(m.faces[1], (Face{1, 3, 4}));
  for (std::size_t i = 3; i < 5; ++i)
    EXPECT_NEAR(gn::declination(m.vertices[i]), gn::betamin, 1e-12);
}

TEST(IsochroneClip, FaceTouchingTheLimitIsNotCut) {
  EquatorialMesh m = onetriangle(dir(23.5, 0), dir(0, 20), dir(0, 40));
  gn::clipdeclinationlimit(m, {gn::betamax, 0, 0}, gn::betamax, ClipMode::fine);
  EXPECT_EQ(m.vertices.size(), 3u);
  EXPECT_EQ(m.faces, (std::vector<Face>{{0, 1, 2}}));
}

TEST(IsochroneClip, FaceAcrossTheWholeBandEndsInside) {
  const Point p[3] = {dir(60, 0), dir(-60, 25), dir(5, 50)};
  for (ClipMode mode : {ClipMode::coarse, ClipMode::fine}) {
    EquatorialMesh m = onetriangle(p[0], p[1], p[2]);
    const double sense = turning(m, m.faces[0]);
    gn::clipdeclinationband(m, gn::declinations(m.vertices), mode);
    ASSERT_GE(m.faces.size(), 2u);
    for (const Face& f : m.faces) {
      for (std::uint32_t v : f) {
        EXPECT_LE(gn::declination(m.vertices[v]), gn::betamax + 1e-12);
        EXPECT_GE(gn::declination(m.vertices[v]), gn::betamin - 1e-12);
      }
      EXPECT_GT(turning(m, f) * sense, 0);
    }
    EXPECT_EQ(m.origin, std::vector<std::uint32_t>(m.faces.size(), 7u));
  }
}

TEST(IsochroneClip, SinglePointKeepsTheFaceWhenCoarseAndMovesTheCornerWhenFine) {
  // A corner at the view point has no direction: the edge from it gives no cut point, so
  // only edge V->W does.
  const Point origin{0, 0, 0};
  for (ClipMode mode : {ClipMode::coarse, ClipMode::fine}) {
    EquatorialMesh m = onetriangle(origin, dir(50, 20), dir(0, 40));
    gn::clipdeclinationlimit(m, gn::declinations(m.vertices), gn::betamax, mode);
    if (mode == ClipMode::coarse) {
      EXPECT_EQ(m.vertices.size(), 3u);
      EXPECT_EQ(m.faces, (std::vector<Face>{{0, 1, 2}}));
    } else {
      ASSERT_EQ(m.vertices.size(), 4u);
      EXPECT_EQ(m.faces, (std::vector<Face>{{0, 3, 2}}));
      EXPECT_NEAR(gn::declination(m.vertices[3]), gn::betamax, 1e-12);
    }
  }
}

TEST(IsochroneClip, EdgeAlongAGeneratorIsCutByTheLinearRoot) {
  // U -> V runs parallel to a generator of the +23.5 cone (|a| below 1e-6): the root of the
  // linear equation, t = 0.625, is the point (5, 0, 5 tan 23.5).
  const double tl = std::tan(gn::betamax);
  EquatorialMesh m = onetriangle({10, 0, 0}, {2, 0, 8 * tl}, {10, 5, 0});
  gn::clipdeclinationlimit(m, gn::declinations(m.vertices), gn::betamax, ClipMode::coarse);
  ASSERT_EQ(m.vertices.size(), 5u);
  EXPECT_NEAR(m.vertices[3][0], 5, 1e-12);
  EXPECT_NEAR(m.vertices[3][1], 0, 1e-12);
  EXPECT_NEAR(m.vertices[3][2], 5 * tl, 1e-12);
  EXPECT_EQ(m.faces[0], (Face{0, 3, 2}));  // "010": (U, a, W)
}

TEST(IsochroneClip, LowerPassSeesThePiecesOfTheUpperPass) {
  // The upper pass cuts one corner off; its pieces straddle the lower limit too.
  EquatorialMesh m = onetriangle(dir(40, 0), dir(-40, 25), dir(-40, 50));
  gn::clipdeclinationband(m, gn::declinations(m.vertices), ClipMode::coarse);
  // Upper: "100" writes (V, W, a) and appends (V, a, b); both then lose their corners
  // below -23.5.
  EXPECT_GT(m.vertices.size(), 5u);
  for (const Face& f : m.faces)
    for (std::uint32_t v : f) EXPECT_GE(gn::declination(m.vertices[v]), gn::betamin - 1e-12);
}

TEST(IsochroneClip, BandFilterKeepsOrderAndIgnoresUndefinedDeclinations) {
  EquatorialMesh m;
  m.vertices = {dir(30, 0),  dir(40, 10), dir(50, 20), dir(0, 0),
                dir(-30, 0), dir(-40, 5), {0, 0, 0}};
  m.faces = {{0, 1, 2}, {3, 0, 1}, {4, 5, 4}, {6, 3, 3}, {6, 6, 6}, {0, 1, 6}};
  m.origin = {0, 1, 2, 3, 4, 5};
  const auto beta = gn::declinations(m.vertices);
  EXPECT_EQ(gn::removeoutsideband(m, beta), 3u);
  // Faces beyond +23.5 (0 and 5, the undefined corner ignored) and below (2) go; a face
  // without any defined declination stays, as every comparison with it fails.
  EXPECT_EQ(m.origin, (std::vector<std::uint32_t>{1, 3, 4}));
}

}  // namespace
