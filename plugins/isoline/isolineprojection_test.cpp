#include "plugins/isoline/isolineprojection.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double dmax = 23.5;

// A scene at latitude 0, north angle 0, seen from the origin: the equatorial coordinates of
// (x, y, z) are (u, v, w) = (z, -x, y).
struct Scene {
  std::vector<double> X, Y, Z, faces;  // faces column-major, nf x 3
  std::size_t nf = 0;
  double n = 2;

  // A vertex at declination d (degrees) and at the direction angle a = atan2(u, v).
  void vertex(double d, double a, double r = 10) {
    const double c = r * std::cos(d * pi / 180);
    Z.push_back(c * std::sin(a * pi / 180));   // u
    X.push_back(-c * std::cos(a * pi / 180));  // v = -x
    Y.push_back(r * std::sin(d * pi / 180));   // w
  }
  void face(const std::vector<std::vector<double>>& rows) {
    std::vector<double> f(3 * (nf + rows.size()));
    for (std::size_t k = 0; k < 3; ++k) {
      for (std::size_t i = 0; i < nf; ++i) f[i + k * (nf + rows.size())] = faces[i + k * nf];
      for (std::size_t i = 0; i < rows.size(); ++i) f[nf + i + k * (nf + rows.size())] = rows[i][k];
    }
    faces = f;
    nf += rows.size();
  }
  gn::IsolineInput input() const {
    gn::IsolineInput in;
    in.n = n;
    in.faces = faces.data();
    in.nf = nf;
    in.X = X.data();
    in.Y = Y.data();
    in.Z = Z.data();
    in.nv = X.size();
    in.ny = Y.size();
    in.nz = Z.size();
    return in;
  }
};

struct View {
  const gn::IsolineOutputs& o;
  double tri(std::size_t r, std::size_t c) const { return o.out1[r + c * o.shape.rows1]; }
  double pt(std::size_t r, std::size_t c) const { return o.out2[r + c * o.shape.rows2]; }
  std::size_t M() const { return static_cast<std::size_t>(tri(o.shape.rows1 - 1, 0)); }
  std::size_t K() const { return static_cast<std::size_t>(tri(o.shape.rows1 - 1, 1)); }
};

// Day of a declination, as the chart reads it.
double day(double d) {
  return 273.75 + 365 * std::asin(d / dmax) / (2 * pi);
}

TEST(IsolineProjection, OneTriangleInsideTheBand) {
  // The call of the host's example: P0 at the origin, n = 2.
  Scene s;
  s.X = {0, -10, 0};
  s.Y = {0, 0, 1};
  s.Z = {10, 0, 10};
  s.face({{1, 2, 3}});
  const gn::IsolineOutputs o = gn::isolineprojection(s.input());
  EXPECT_EQ(o.out1, (std::vector<double>{1, 0, 0, 0, 1, 2, 0, 0, 0, 3, 3, 0, 0, 0, 0}));
  EXPECT_EQ(o.out3, (std::vector<double>{1, 0, 0, 0, 0}));
  ASSERT_EQ(o.out2.size(), 18u);
  const double r3 = std::sqrt(101.0);
  // u > 0, v = 0 is hour 18; u = 0, v > 0 is hour 12.
  const double expected[3][3] = {
      {18, 273.75, -9}, {12, 273.75, -9}, {18, day(std::asin(1 / r3) * 180 / pi), 1 - r3}};
  const View v{o};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(v.pt(i, c), expected[i][c], 1e-12);
  for (std::size_t i = 3; i < 6; ++i)
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(v.pt(i, c), 0);
}

TEST(IsolineProjection, HoursAndDaysOfTheAxes) {
  // Points u < 0 (hour 6) and the two poles, each in a thin face inside the band near it.
  Scene s;
  s.X = {0, 0, 0};
  s.Y = {0, 0.001, 0};
  s.Z = {-10, -10, -10.001};
  s.face({{1, 2, 3}});
  const View v{gn::isolineprojection(s.input())};
  EXPECT_NEAR(v.pt(0, 0), 6, 1e-12);

  Scene p;  // a face from the equator to beyond the north pole: its crossings are day 365
  p.vertex(0, 30);
  p.vertex(89, 60);
  p.vertex(0, 90);
  p.face({{1, 2, 3}});
  const gn::IsolineOutputs o = gn::isolineprojection(p.input());
  const View w{o};
  ASSERT_EQ(w.K(), 4u);
  EXPECT_NEAR(w.pt(0, 1), 365, 1e-3);
  EXPECT_NEAR(w.pt(3, 1), 365, 1e-3);
}

TEST(IsolineProjection, ArrangementsOfTheCorners) {
  // d: declinations of P1, P2, P3 (degrees), at the direction angles 0, 20 and 40; the
  // points expected, as the corner index (0..2) or a crossing of the lower/upper limit.
  struct Case {
    const char* what;
    double d[3];
    std::vector<int> q;
  };
  constexpr int lo = 9, up = 10;
  for (const Case& c : {
           Case{"inside", {0, 10, -10}, {0, 1, 2}},
           Case{"P2 above", {0, 40, 10}, {up, 2, 0, up}},
           Case{"P1 above", {40, 0, 10}, {up, 1, 2, up}},
           Case{"P1 below", {-40, 0, 10}, {2, lo, lo, 1}},  // the walk starts at P3
           Case{"P3 below", {0, 10, -40}, {lo, 0, 1, lo}},
           Case{"two above", {40, 0, 50}, {up, 1, up}},
           Case{"two below", {-40, -50, 0}, {lo, 2, lo}},
           Case{"above, below, inside", {40, -40, 0}, {up, lo, lo, up, 2}},
           Case{"lone above", {40, -40, -50}, {up, lo, lo, up}},
       }) {
    SCOPED_TRACE(c.what);
    Scene s;
    for (int k = 0; k < 3; ++k) s.vertex(c.d[k], 20.0 * k);
    s.face({{1, 2, 3}});
    const gn::IsolineOutputs o = gn::isolineprojection(s.input());
    const View v{o};
    ASSERT_EQ(v.K(), c.q.size());
    const std::size_t ntri = c.q.size() - 2;
    ASSERT_EQ(v.M(), ntri);
    const double pattern[3][3] = {{1, 2, 3}, {1, 3, 4}, {3, 5, 4}};
    for (std::size_t t = 0; t < ntri; ++t)
      for (std::size_t col = 0; col < 3; ++col) EXPECT_EQ(v.tri(t, col), pattern[t][col]);
    for (std::size_t i = 0; i < c.q.size(); ++i) {
      const int q = c.q[i];
      if (q == lo || q == up) {
        EXPECT_NEAR(v.pt(i, 1), q == up ? 365 : 182.5, 1e-3) << i;
      } else {
        EXPECT_NEAR(v.pt(i, 1), day(c.d[q]), 1e-9) << i;
        EXPECT_NEAR(v.pt(i, 0), 12 + 12 * (20.0 * q) / 180, 1e-9) << i;
      }
    }
  }
}

TEST(IsolineProjection, CrossingsFollowTheWalk) {
  // One corner above, two inside: from the outside corner P2, the crossing on P2->P3,
  // then P3, P1, and the crossing on P1->P2.
  Scene s;
  s.vertex(0, 0);
  s.vertex(40, 20);
  s.vertex(10, 40);
  s.face({{1, 2, 3}});
  const View v{gn::isolineprojection(s.input())};
  ASSERT_EQ(v.K(), 4u);
  // Hours grow with the direction angle: the crossing on P2P3 lies between 20 and 40
  // degrees, the one on P1P2 between 0 and 20.
  EXPECT_GT(v.pt(0, 0), 12 + 12 * 20.0 / 180);
  EXPECT_LT(v.pt(0, 0), 12 + 12 * 40.0 / 180);
  EXPECT_NEAR(v.pt(1, 0), 12 + 12 * 40.0 / 180, 1e-9);
  EXPECT_NEAR(v.pt(2, 0), 12, 1e-9);
  EXPECT_GT(v.pt(3, 0), 12);
  EXPECT_LT(v.pt(3, 0), 12 + 12 * 20.0 / 180);
}

TEST(IsolineProjection, FacesOutsideTheBandCountNothing) {
  Scene s;
  for (double d : {30, 40, 50, -30, -40, -50, 0, 5, 10}) s.vertex(d, d + 60);
  s.face({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  const gn::IsolineOutputs o = gn::isolineprojection(s.input());
  const View v{o};
  EXPECT_EQ(o.shape.rows1, 13u);
  EXPECT_EQ(o.shape.rows2, 18u);
  EXPECT_EQ(v.M(), 1u);
  EXPECT_EQ(v.K(), 3u);
  EXPECT_EQ(o.out3[0], 3);  // the third input face
  EXPECT_EQ(v.tri(0, 0), 1);
}

TEST(IsolineProjection, InputsThatWouldReadOrWriteOutOfBoundsAreRefused) {
  Scene good;
  for (double d : {0, 5, 10}) good.vertex(d, d);
  good.face({{1, 2, 3}});
  const std::vector<double> badfaces[] = {{1, 2, 4}, {0, 2, 3}, {1, NAN, 3}, {1, 2, -1}};
  for (const auto& f : badfaces) {
    Scene s = good;
    s.faces = f;
    EXPECT_THROW(gn::isolineprojection(s.input()), gn::IsolineError);
  }
  // Truncated toward zero: 3.9 is vertex 3.
  Scene t = good;
  t.faces = {1, 2, 3.9};
  EXPECT_EQ(View{gn::isolineprojection(t.input())}.M(), 1u);

  for (double n : {0.0, 0.9, -2.0, double(NAN), double(INFINITY)}) {
    Scene s = good;
    s.n = n;
    EXPECT_THROW(gn::isolineshape(s.input()), gn::IsolineError) << n;
  }
  gn::IsolineInput in = good.input();
  in.ny = 2;
  EXPECT_THROW(gn::isolineshape(in), gn::IsolineError);
  in = good.input();
  in.faceCols = 2;
  try {
    gn::isolineshape(in);
    FAIL();
  } catch (const gn::IsolineError& e) {
    EXPECT_STREQ(e.what(), "The face table (input 5) must have three columns.");
  }
}

TEST(IsolineProjection, SmallCapacityIsRefusedBeforeOverflowing) {
  // n = 1 leaves room for one triangle of three points per face: enough for a face inside
  // the band, not for one that the limit cuts into two triangles.
  Scene s;
  for (double d : {0, 5, 10}) s.vertex(d, d);
  s.face({{1, 2, 3}});
  s.n = 1;
  EXPECT_EQ(View{gn::isolineprojection(s.input())}.M(), 1u);
  Scene c;
  for (double d : {0, 40, 10}) c.vertex(d, d);
  c.face({{1, 2, 3}});
  c.n = 1;
  EXPECT_THROW(gn::isolineprojection(c.input()), gn::IsolineError);
}

std::size_t opendescriptorsto(const std::filesystem::path& file) {
  std::size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(e.path(), ec);
    if (!ec && target == file) ++n;
  }
  return n;
}

TEST(IsolineProjection, TraceIsAppendedAndClosedOnEveryCall) {
  char tmpl[] = "/tmp/isolinetraceXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = std::filesystem::canonical(tmpl);
  const std::filesystem::path trace = dir / "toto.txt";
  Scene s;
  s.X = {0, -10, 0};
  s.Y = {0, 0, 1};
  s.Z = {10, 0, 10};
  s.face({{1, 2, 3}});
  gn::isolineprojection(s.input(), trace);
  EXPECT_EQ(opendescriptorsto(trace), 0u);
  gn::isolineprojection(s.input(), trace);
  EXPECT_EQ(opendescriptorsto(trace), 0u);
  std::ifstream in(trace);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], " aa 10");
  EXPECT_EQ(lines[1], " xx 1 -0 0");
  EXPECT_EQ(lines[6], lines[0]);
  EXPECT_EQ(lines[5].substr(0, 24), " xx 0.9950371902099892 -");
  // A trace that cannot be opened costs the trace only.
  EXPECT_NO_THROW(gn::isolineprojection(s.input(), dir / "missing" / "toto.txt"));
  std::filesystem::remove_all(dir);
}

}  // namespace
