/*
 * Checks the rt::num helpers against fixed expected values and, where a valid answer has more than
 * one form, against properties such as covered area, triangle count or distinct corners.
 * signed_area and triangle_area turn the 1-based point numbers from convhull and delaunay into
 * areas, so the two results can be compared with each other. The random generator is one shared
 * stream, so the tests that draw from it seed it first. NaN is unequal to itself, so expected NaNs
 * are tested with std::isnan. ASSERT_ checks guard the sizes that later lines index by.
 */
#include "platform/runtime/num.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "platform/runtime/errors.hpp"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

TEST(Num, RoundFixModRem) {
  struct Case {
    double x, round, fix;
  };
  // EXPECT_EQ compares with ==, under which -0.0 equals 0, so the -0.5 row does not check the sign
  // of the zero that fix returns. The 1.4999999 row must stay at 1.
  for (const Case& c : {Case{2.5, 3, 2},
                        {-2.5, -3, -2},
                        {0.5, 1, 0},
                        {-0.5, -1, -0.0},
                        {1.4999999, 1, 1},
                        {-2.7, -3, -2},
                        {7, 7, 7}}) {
    EXPECT_EQ(rt::num::round(c.x), c.round) << c.x;
    EXPECT_EQ(rt::num::fix(c.x), c.fix) << c.x;
  }
  struct Div {
    double x, y, mod, rem;
  };
  // The signs tell the two apart: for 5 and -3 the quotient is -1.67, so mod floors it to -2 and
  // gives 5 - 6 = -1, while rem cuts it to -1 and gives 5 - 3 = 2. Two rows need more than the
  // plain formula: 0.3/0.1 comes out just below 3 in binary, yet the remainder must be 0 and not
  // about 0.1, and 3 with Inf must give 3 although 0*Inf is NaN.
  for (const Div& c : {Div{-1, 3, 2, -1},
                       {5, -3, -1, 2},
                       {-5, -3, -2, -2},
                       {7, 3, 1, 1},
                       {5.5, 0, 5.5, 5.5},
                       {0.3, 0.1, 0, 0},
                       {-370, 360, 350, -10},
                       {725, 360, 5, 5},
                       {-0.25, 1, 0.75, -0.25},
                       {3, Inf, 3, 3}}) {
    // EXPECT_DOUBLE_EQ allows 4 units in the last place, which around an expected 0 leaves room
    // only for the very smallest doubles.
    EXPECT_DOUBLE_EQ(rt::num::mod(c.x, c.y), c.mod) << c.x << " mod " << c.y;
    EXPECT_DOUBLE_EQ(rt::num::rem(c.x, c.y), c.rem) << c.x << " rem " << c.y;
  }
  EXPECT_TRUE(std::isnan(rt::num::mod(Inf, 3)));
  // Also reachable as rt::round etc., like the rest of the layer.
  EXPECT_EQ(rt::round(-2.5), -3);
}

TEST(Num, MinMaxSkipNaN) {
  EXPECT_EQ(rt::num::min_skipnan({NaN, 3, 1, NaN, 2}), 1);
  EXPECT_EQ(rt::num::max_skipnan({NaN, 3, 1, NaN, 2}), 3);
  EXPECT_EQ(rt::num::min_skipnan({-Inf, NaN}), -Inf);
  EXPECT_TRUE(std::isnan(rt::num::min_skipnan({NaN, NaN})));
  EXPECT_TRUE(std::isnan(rt::num::max_skipnan({})));
  // In one pass: the same bounds, infinities counted, no value at all gives NaN.
  struct Case {
    std::vector<double> v;
    double lo, hi;
  };
  // The {Inf, Inf} row must give Inf as its minimum, so a search that starts from Inf cannot take
  // an unchanged start value to mean that no number was found.
  const Case cases[] = {{{NaN, 3, 1, NaN, 2}, 1, 3},
                        {{-Inf, NaN}, -Inf, -Inf},
                        {{Inf, Inf}, Inf, Inf},
                        {{NaN, NaN}, NaN, NaN},
                        {{}, NaN, NaN},
                        {{5}, 5, 5}};
  for (const Case& c : cases) {
    const auto r = rt::num::minmax_skipnan(c.v.data(), c.v.size());
    // The equality covers numbers and infinities; the second half accepts NaN only where NaN is
    // expected.
    EXPECT_TRUE(r[0] == c.lo || (std::isnan(r[0]) && std::isnan(c.lo))) << c.v.size();
    EXPECT_TRUE(r[1] == c.hi || (std::isnan(r[1]) && std::isnan(c.hi))) << c.v.size();
  }
}

TEST(Num, SortIsStableWithNaNLast) {
  const std::vector<double> v{3, NaN, 1, 3, NaN, 2};
  EXPECT_EQ(rt::num::sort_index(v), (std::vector<std::size_t>{2, 5, 0, 3, 1, 4}));
  // Descending is not the ascending order reversed: the two 3s keep the order 0, 3, and the NaNs
  // stay last as 1, 4.
  EXPECT_EQ(rt::num::sort_index(v, true), (std::vector<std::size_t>{0, 3, 5, 2, 1, 4}));
  EXPECT_TRUE(rt::num::sort_index({}).empty());
}

TEST(Num, UniqueWithFirstLastAndNaN) {
  // -0.0 at index 6 and 0 at index 7 compare equal and make one value, with first 6 and last 7.
  // The NaNs at 1 and 4 stay separate, so the eight elements give five values.
  const rt::num::Unique u = rt::num::unique({3, NaN, 1, 3, NaN, 1, -0.0, 0});
  ASSERT_EQ(u.values.size(), 5u);
  EXPECT_EQ(u.values[0], 0);
  EXPECT_EQ(u.values[1], 1);
  EXPECT_EQ(u.values[2], 3);
  EXPECT_TRUE(std::isnan(u.values[3]) && std::isnan(u.values[4]));  // each NaN is distinct
  EXPECT_EQ(u.first, (std::vector<std::size_t>{6, 2, 0, 1, 4}));
  EXPECT_EQ(u.last, (std::vector<std::size_t>{7, 5, 3, 1, 4}));
  EXPECT_EQ(u.index_of, (std::vector<std::size_t>{2, 3, 1, 2, 4, 1, 0, 0}));
  EXPECT_TRUE(rt::num::unique({}).values.empty());
}

TEST(Num, UniqueComplexByModulusThenAngle) {
  using C = std::complex<double>;
  // The repeated 1+0i appears once and the pair with a NaN part is dropped. Three values share
  // modulus 1 and are ordered by their angles 0, pi/2 and pi; -2i (modulus 2) and 3+4i (modulus 5)
  // follow.
  const std::vector<C> u =
      rt::num::unique_complex({1, 0, -1, 1, 0, 3, NAN}, {0, 1, 0, 0, -2, 4, 1});
  EXPECT_EQ(u, (std::vector<C>{C(1, 0), C(0, 1), C(-1, 0), C(0, -2), C(3, 4)}));
  EXPECT_TRUE(rt::num::unique_complex({}, {}).empty());
}

TEST(Num, ColonHasExactCounts) {
  struct Case {
    double a, step, b;
    std::size_t n;
    double last;
  };
  // For 0:0.1:0.3 the quotient falls just below 3, so a plain floor would lose the fourth element,
  // and 3*0.1 is slightly above 0.3, so the last element has to be held to b. 1:2:6 stops at 5
  // because the next step would pass the end.
  for (const Case& c : {Case{0, 0.1, 1, 11, 1},
                        {0, 0.1, 0.3, 4, 0.3},
                        {1, 0.2, 2, 6, 2},
                        {1, 1, 3, 3, 3},
                        {1, 2, 6, 3, 5},
                        {1, 1, 3.7, 3, 3},
                        {10, -2.5, 0, 5, 0},
                        {0, 1.0 / 3, 1, 4, 1},
                        {-1, 0.05, 1, 41, 1}}) {
    const std::vector<double> r = rt::num::colon(c.a, c.step, c.b);
    ASSERT_EQ(r.size(), c.n) << c.a << ":" << c.step << ":" << c.b;
    EXPECT_EQ(r.front(), c.a);
    // Compared exactly, without a tolerance, so a last element that is off by one rounding fails.
    EXPECT_EQ(r.back(), c.last);
  }
  // The three empty cases are an end behind the start, a zero step and a step that points away
  // from the end.
  EXPECT_TRUE(rt::num::colon(5, 1, 1).empty());
  EXPECT_TRUE(rt::num::colon(1, 0, 5).empty());
  EXPECT_TRUE(rt::num::colon(1, -1, 5).empty());
  EXPECT_EQ(rt::num::colon(1, 3), (std::vector<double>{1, 2, 3}));
  // The middle of a symmetric range is exact.
  EXPECT_EQ(rt::num::colon(-1, 0.1, 1)[10], 0);
}

TEST(Num, Linspace) {
  EXPECT_EQ(rt::num::linspace(0, 1, 5), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  // Exact equality matters here, since three steps of 0.1 add up to slightly more than 0.3.
  EXPECT_EQ(rt::num::linspace(0, 0.3, 4).back(), 0.3);
  EXPECT_EQ(rt::num::linspace(2, 7, 1), (std::vector<double>{7}));
  EXPECT_TRUE(rt::num::linspace(2, 7, 0).empty());
}

TEST(Num, Interp1IsLinearAndNaNOutside) {
  // In order: the lower end, two midpoints, the upper end, one point beyond each side, and NaN. At
  // 1.5 the value lies halfway between 10 and 20, at 2.5 halfway between 20 and 40.
  const std::vector<double> xi{1, 1.5, 2.5, 3, 0.5, 3.5, NaN};
  // The three pairs hold the same points in ascending, descending and mixed order, so one set of
  // expected values fits them all.
  for (const auto& [x, y] :
       {std::pair<std::vector<double>, std::vector<double>>{{1, 2, 3}, {10, 20, 40}},
        {{3, 2, 1}, {40, 20, 10}},
        {{2, 3, 1}, {20, 40, 10}}}) {
    const std::vector<double> yi = rt::num::interp1(x, y, xi);
    ASSERT_EQ(yi.size(), xi.size());
    EXPECT_EQ(yi[0], 10);
    EXPECT_EQ(yi[1], 15);
    EXPECT_EQ(yi[2], 30);
    EXPECT_EQ(yi[3], 40);
    EXPECT_TRUE(std::isnan(yi[4]) && std::isnan(yi[5]) && std::isnan(yi[6]));
  }
  // The rejected inputs are a repeated x, vectors of different sizes, and a single point.
  EXPECT_THROW(rt::num::interp1({1, 1, 2}, {1, 2, 3}, {1}), rt::RuntimeError);
  EXPECT_THROW(rt::num::interp1({1, 2}, {1, 2, 3}, {1}), rt::RuntimeError);
  EXPECT_THROW(rt::num::interp1({1}, {1}, {1}), rt::RuntimeError);
}

TEST(Num, MeshgridAndCumsum) {
  rt::Matrix X, Y;
  // Three x and two y values make the result 2 x 3, so swapped dimensions would show.
  rt::num::meshgrid({1, 2, 3}, {10, 20}, X, Y);
  EXPECT_EQ(X, rt::Matrix({{1, 2, 3}, {1, 2, 3}}));
  EXPECT_EQ(Y, rt::Matrix({{10, 10, 10}, {20, 20, 20}}));
  EXPECT_EQ(rt::num::cumsum({1, 2, 3, -6}), (std::vector<double>{1, 3, 6, 0}));
}

TEST(Num, InpolygonCountsTheBoundaryAsInside) {
  const std::vector<double> sx{0, 1, 1, 0}, sy{0, 0, 1, 1};
  // inside, on an edge, on a vertex, outside, on the bottom edge, beyond a vertex's line
  const std::vector<double> px{0.5, 1, 0, 1.5, 0.5, 2}, py{0.5, 0.5, 0, 0.5, 0, 0};
  const rt::num::InPolygon r = rt::num::inpolygon_on(px, py, sx, sy);
  EXPECT_EQ(r.in, (std::vector<bool>{true, true, true, false, true, false}));
  EXPECT_EQ(r.on, (std::vector<bool>{false, true, true, false, true, false}));
  // The same polygon given closed, and clockwise.
  EXPECT_EQ(rt::num::inpolygon(px, py, {0, 0, 1, 1, 0}, {0, 1, 1, 0, 0}), r.in);
  // A slanted edge whose points are not exact in binary.
  EXPECT_EQ(rt::num::inpolygon({0.3, 0.31}, {0.7, 0.7}, {0, 1, 0}, {0, 0, 1}),
            (std::vector<bool>{true, false}));
  // A concave polygon (a U): the notch is outside.
  EXPECT_EQ(rt::num::inpolygon({0.5, 1.5, 2.5}, {1.5, 1.5, 1.5}, {0, 3, 3, 2, 2, 1, 1, 0},
                               {0, 0, 2, 2, 1, 1, 2, 2}),
            (std::vector<bool>{true, false, true}));
}

TEST(Num, Polyarea) {
  EXPECT_DOUBLE_EQ(rt::num::polyarea({0, 2, 2, 0}, {0, 0, 2, 2}), 4);
  EXPECT_DOUBLE_EQ(rt::num::polyarea({0, 0, 2, 2, 0}, {0, 2, 2, 0, 0}), 4);  // clockwise, closed
  // Two points enclose nothing: the edge there and the edge back cancel.
  EXPECT_DOUBLE_EQ(rt::num::polyarea({0, 1}, {0, 1}), 0);
}

// Signed area of the closed, 1-based corner list.
double signed_area(const std::vector<std::size_t>& k, const std::vector<double>& x,
                   const std::vector<double>& y) {
  double a = 0;
  // The list repeats its first corner at the end, so no wrap-around edge is needed. Writing i + 1
  // < size keeps an empty list from underflowing and gives 0.
  for (std::size_t i = 0; i + 1 < k.size(); ++i)
    a += x[k[i] - 1] * y[k[i + 1] - 1] - x[k[i + 1] - 1] * y[k[i] - 1];
  return a / 2;
}

TEST(Num, ConvhullIsClosedCounterClockwise) {
  // Corners, an interior point and a point in the middle of an edge.
  const std::vector<double> x{0.5, 2, 0, 2, 0, 1}, y{0.5, 2, 0, 0, 2, 0};
  const std::vector<std::size_t> k = rt::num::convhull(x, y);
  // Four corners plus the repeated first. The size check also makes k.end() - 1 below valid.
  ASSERT_EQ(k.size(), 5u);
  EXPECT_EQ(k.front(), k.back());
  std::vector<std::size_t> corners(k.begin(), k.end() - 1);
  // Sorted because the hull may start at any corner. Point 1 (interior) and point 6 (middle of the
  // bottom edge) must be absent.
  std::sort(corners.begin(), corners.end());
  EXPECT_EQ(corners, (std::vector<std::size_t>{2, 3, 4, 5}));
  EXPECT_DOUBLE_EQ(signed_area(k, x, y), 4);  // positive: counter-clockwise

  EXPECT_TRUE(rt::num::convhull({0, 1, 2}, {0, 1, 2}).empty());  // collinear
  EXPECT_TRUE(rt::num::convhull({0, 1}, {0, 1}).empty());
  EXPECT_TRUE(rt::num::convhull({1, 1, 1}, {2, 2, 2}).empty());
}

double triangle_area(const rt::Matrix& t, std::size_t r, const std::vector<double>& x,
                     const std::vector<double>& y) {
  // The matrix stores point numbers as doubles counted from 1, hence the cast and the - 1.
  const auto a = static_cast<std::size_t>(t(r, 0)) - 1, b = static_cast<std::size_t>(t(r, 1)) - 1,
             c = static_cast<std::size_t>(t(r, 2)) - 1;
  // Half the cross product of two sides; std::abs makes the corner order irrelevant. For (0,0),
  // (1,0), (1,1) it is |1*1 - 1*0| / 2 = 0.5.
  return std::abs((x[b] - x[a]) * (y[c] - y[a]) - (x[c] - x[a]) * (y[b] - y[a])) / 2;
}

TEST(Num, DelaunayOfASquareIsTwoTrianglesCoveringIt) {
  // The four corners lie on one circle, so either diagonal is a valid split; the test therefore
  // checks properties and not particular triangles.
  const std::vector<double> x{0, 1, 1, 0}, y{0, 0, 1, 1};
  const rt::Matrix t = rt::num::delaunay(x, y);
  ASSERT_EQ(t.rows, 2u);
  ASSERT_EQ(t.cols, 3u);
  double area = 0;
  for (std::size_t r = 0; r < t.rows; ++r) {
    std::vector<double> row = t.row_values(r);
    std::sort(row.begin(), row.end());
    // With the row sorted, comparing neighbours is enough to show three distinct corners, and the
    // two ends bound the range 1 to 4.
    EXPECT_TRUE(row[0] >= 1 && row[2] <= 4 && row[0] != row[1] && row[1] != row[2]);
    area += triangle_area(t, r, x, y);
  }
  EXPECT_NEAR(area, 1, 1e-12);
}

TEST(Num, DelaunayCoversTheHullOfScatteredPoints) {
  // A fixed seed gives the same 200 points on every run; x is drawn before y from the same stream.
  rt::num::rand_seed(7);
  const std::vector<double> x = rt::num::rand(200), y = rt::num::rand(200);
  const rt::Matrix t = rt::num::delaunay(x, y);
  ASSERT_GT(t.rows, 0u);
  double area = 0;
  std::vector<bool> used(x.size(), false);
  for (std::size_t r = 0; r < t.rows; ++r) {
    area += triangle_area(t, r, x, y);
    for (std::size_t c = 0; c < 3; ++c) used[static_cast<std::size_t>(t(r, c)) - 1] = true;
  }
  // The first hull point is listed twice, so the hull has k.size() - 1 points; with 12 of them the
  // count below would be 400 - 12 - 2 = 386 triangles.
  const std::vector<std::size_t> k = rt::num::convhull(x, y);
  // The hull runs counter-clockwise, so its signed area is positive and comparable with the sum of
  // triangle areas; the tolerance absorbs the rounding of hundreds of terms.
  EXPECT_NEAR(area, signed_area(k, x, y), 1e-9);
  EXPECT_TRUE(
      std::all_of(used.begin(), used.end(), [](bool b) { return b; }));  // QJ keeps every point
  // Euler: a triangulation of n points with h on the hull has 2n - h - 2 triangles.
  EXPECT_EQ(t.rows, 2 * x.size() - (k.size() - 1) - 2);
}

TEST(Num, DelaunayOfDegenerateInputIsEmpty) {
  // No points, two points, four points on the line y = 2x, three coinciding points, and a NaN
  // coordinate: each must give no rows and must not throw.
  for (const auto& [x, y] : {std::pair<std::vector<double>, std::vector<double>>{{}, {}},
                             {{0, 1}, {0, 1}},
                             {{0, 1, 2, 3}, {0, 2, 4, 6}},
                             {{1, 1, 1}, {1, 1, 1}},
                             {{0, 1, NaN}, {0, 0, 1}}}) {
    const rt::Matrix t = rt::num::delaunay(x, y);
    EXPECT_EQ(t.rows, 0u);
  }
}

TEST(Num, RandIsSeedableAndRandpermIsAPermutation) {
  rt::num::rand_seed(42);
  const std::vector<double> a = rt::num::rand(100);
  // Drawn after the 100 numbers from the same stream, so the replay below has to make the same
  // calls in the same order.
  const std::vector<std::size_t> p = rt::num::randperm(10);
  rt::num::rand_seed(42);
  EXPECT_EQ(rt::num::rand(100), a);
  EXPECT_EQ(rt::num::randperm(10), p);
  EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](double u) { return u > 0 && u < 1; }));
  EXPECT_NE(a[0], a[1]);
  std::vector<std::size_t> sorted = p;
  std::sort(sorted.begin(), sorted.end());
  // Sorting to exactly 1..10 shows that no number is missing or repeated.
  EXPECT_EQ(sorted, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(rt::num::randperm(0).empty());
}

}  // namespace
