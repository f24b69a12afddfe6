#include "platform/graphics/polygons.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace hg {
namespace {

struct Fill {
  std::vector<std::array<std::size_t, 3>> tris;
  std::vector<Crossing> crossings;
  std::vector<Vec3> points;  // the outline's corners, then the crossings
};

Fill fill(const std::vector<Vec3>& poly) {
  Fill f;
  triangulate(poly, f.tris, f.crossings);
  f.points = poly;
  for (const Crossing& c : f.crossings) f.points.push_back(c.at);
  return f;
}

double area(const Fill& f) {
  double a = 0;
  for (const auto& t : f.tris)
    a += norm(cross(f.points[t[1]] - f.points[t[0]], f.points[t[2]] - f.points[t[0]])) / 2;
  return a;
}

// Whether plan point (x, y) lies inside a triangle of the fill.
bool covers(const Fill& f, double x, double y) {
  for (const auto& t : f.tris) {
    double s[3];
    for (int k = 0; k < 3; ++k) {
      const Vec3 &a = f.points[t[static_cast<std::size_t>(k)]],
                 &b = f.points[t[static_cast<std::size_t>((k + 1) % 3)]];
      s[k] = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    }
    if ((s[0] > 0 && s[1] > 0 && s[2] > 0) || (s[0] < 0 && s[1] < 0 && s[2] < 0)) return true;
  }
  return false;
}

std::vector<Vec3> plan(std::initializer_list<std::array<double, 2>> xy) {
  std::vector<Vec3> p;
  for (const auto& q : xy) p.push_back({q[0], q[1], 0});
  return p;
}

// The points of a regular star of 5 tips drawn in one stroke: its centre pentagon is
// covered twice, hence outside by the even-odd rule.
std::vector<Vec3> pentagram() {
  std::vector<Vec3> p;
  for (int k = 0; k < 5; ++k) {
    const double a = M_PI / 2 + 4 * M_PI * k / 5;
    p.push_back({std::cos(a), std::sin(a), 0});
  }
  return p;
}

TEST(Polygons, OutlinesAreFilledByTheEvenOddRule) {
  struct Case {
    std::string what;
    std::vector<Vec3> poly;
    double area;
    std::vector<std::array<double, 2>> in, out;
  };
  const Case cases[] = {
      {"L shape",
       plan({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}),
       3,
       {{1.7, 0.6}, {0.6, 1.7}},
       {{1.5, 1.5}}},
      {"bow-tie: its two lobes, not the triangle between them",
       plan({{0, 0}, {2, 2}, {2, 0}, {0, 2}}),
       2,
       {{0.3, 1}, {1.7, 1}},
       {{1, 0.3}, {1, 1.7}}},
      {"star: the twice covered centre stays empty", pentagram(), -1, {{0, 0.8}}, {{0, 0}}},
      {"a square with a repeated corner and a corner mid-edge",
       plan({{0, 0}, {1, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0, 1}}),
       1,
       {{0.3, 0.6}},
       {}},
      {"all corners on a line", plan({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1.5, 0}}), 0, {}, {{1, 0}}},
      {"two corners", plan({{0, 0}, {1, 0}}), 0, {}, {}},
      {"a square upright in x-z",
       {{0, 0, 0}, {0, 0, 2}, {1, 0, 2}, {1, 0, 1}, {2, 0, 1}, {2, 0, 0}},
       3,
       {},
       {}},
  };
  for (const Case& c : cases) {
    const Fill f = fill(c.poly);
    if (c.area >= 0) {
      EXPECT_NEAR(area(f), c.area, 1e-9) << c.what;
    }
    for (const auto& p : c.in)
      EXPECT_TRUE(covers(f, p[0], p[1])) << c.what << " at " << p[0] << "," << p[1];
    for (const auto& p : c.out)
      EXPECT_FALSE(covers(f, p[0], p[1])) << c.what << " at " << p[0] << "," << p[1];
    for (const Crossing& x : f.crossings) EXPECT_LT(x.corner, c.poly.size()) << c.what;
  }
}

// The triangles of a simple outline turn as its corners do (lighting and back faces rely on
// it), whichever way the outline runs: their areas signed along its normal add up to its own.
TEST(Polygons, TrianglesTurnAsTheOutline) {
  std::vector<Vec3> l = plan({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
  for (int run = 0; run < 2; ++run) {
    const Fill f = fill(l);
    const Vec3 n = normalized(newell(l));
    double signed_area = 0;
    for (const auto& t : f.tris)
      signed_area +=
          dot(cross(f.points[t[1]] - f.points[t[0]], f.points[t[2]] - f.points[t[0]]), n) / 2;
    EXPECT_NEAR(signed_area, 3, 1e-9) << "run " << run;
    std::reverse(l.begin(), l.end());
  }
}

// A crossing takes the corner nearest to it along the edges that cross there.
TEST(Polygons, ACrossingTakesItsNearestCorner) {
  // Edges (0,0)-(10,5) and (6,0)-(0,1) cross at (1.5, 0.75): 15 % along the first.
  const Fill f = fill(plan({{0, 0}, {10, 5}, {6, 0}, {0, 1}}));
  ASSERT_EQ(f.crossings.size(), 1u);
  EXPECT_NEAR(f.crossings[0].at.x, 1.5, 1e-6);
  EXPECT_NEAR(f.crossings[0].at.y, 0.75, 1e-6);
  EXPECT_EQ(f.crossings[0].corner, 0u);
}

}  // namespace
}  // namespace hg
