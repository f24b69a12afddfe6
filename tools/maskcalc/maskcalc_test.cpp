#include "tools/maskcalc/maskcalc.hpp"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <numbers>

namespace {

using gn::maskcalc::KeptTriangle;
using gn::maskcalc::Projection;
using gn::tools::Vec3;

struct Collect final : gn::maskcalc::MaskSink {
  std::int32_t nvo = -1, nfo = -1;
  std::vector<double> v;
  std::vector<std::int32_t> t;
  void counts(std::int32_t a, std::int32_t b) override {
    nvo = a;
    nfo = b;
  }
  void vertices(std::span<const double> xyr) override { v.insert(v.end(), xyr.begin(), xyr.end()); }
  void triangles(std::span<const std::int32_t> x) override {
    t.insert(t.end(), x.begin(), x.end());
  }
};

// Direction seen from the view point of a stereographic chart position.
Vec3 unproject(double x, double y) {
  const double r2 = x * x + y * y, q = (1 - r2) / (1 + r2), s = std::sqrt(1 - q * q);
  const double r = std::sqrt(r2);
  return r < 1e-12 ? Vec3{0, 0, 1} : Vec3{x * s / r, y * s / r, q};
}

double angle(const Vec3& a, const Vec3& b) {
  return std::acos(std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0, 1.0));
}

TEST(Maskcalc, SubdivisionPatternRowByRow) {
  EXPECT_EQ(gn::maskcalc::subdivision_pattern(4),
            (std::vector<std::int32_t>{1, 2, 5, 2, 6, 5, 2, 3, 6, 3, 7, 6, 3, 4,
                                       7, 5, 6, 8, 6, 9, 8, 6, 7, 9, 8, 9, 10}));
  EXPECT_EQ(gn::maskcalc::subdivision_pattern(3),
            (std::vector<std::int32_t>{1, 2, 4, 2, 5, 4, 2, 3, 5, 4, 5, 6}));
}

TEST(Maskcalc, PrecisionTwoTriangleGivesTenVerticesSpacedEvenlyInAngle) {
  const KeptTriangle face{{1, 0, 1}, {0, 1, 1}, {-1, -1, 1}, 1};
  Collect out;
  ASSERT_TRUE(gn::maskcalc::write_mask({&face, 1}, 2, Projection::stereographic, out));
  EXPECT_EQ(out.nvo, 10);
  EXPECT_EQ(out.nfo, 9);
  EXPECT_EQ(out.t,
            (std::vector<std::int32_t>{1, 2, 5, 1, 2, 6, 5, 1, 2, 3, 6, 1, 3, 7, 6, 1, 3,  4,
                                       7, 1, 5, 6, 8, 1, 6, 9, 8, 1, 6, 7, 9, 1, 8, 9, 10, 1}));
  ASSERT_EQ(out.v.size(), 30u);
  std::vector<Vec3> dir;
  for (int i = 0; i < 10; ++i) {
    dir.push_back(unproject(out.v[3 * i], out.v[3 * i + 1]));
    // Every point stays on the face (the plane z = 1) at its true distance.
    EXPECT_NEAR(out.v[3 * i + 2] * dir.back().z, 1, 1e-12) << i;
  }
  // The base is the widest edge, (0,1,1) to (-1,-1,1) (90 degrees, the first of two ties);
  // the apex is the remaining corner.
  EXPECT_NEAR(out.v[0], 0, 1e-15);
  EXPECT_NEAR(out.v[1], std::sqrt(2) - 1, 1e-15);
  EXPECT_NEAR(out.v[27], std::sqrt(2) - 1, 1e-15);
  EXPECT_NEAR(out.v[28], 0, 1e-15);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(angle(dir[i], dir[i + 1]), std::numbers::pi / 6, 1e-12) << i;
  // Rows run from the L side (towards the apex) to the R side.
  EXPECT_NEAR(angle(dir[4], dir[5]), angle(dir[4], dir[6]) / 2, 1e-12);
}

TEST(Maskcalc, ArcPointsNearlyAlignedOrAtTheViewPointAreEven) {
  std::vector<Vec3> out(5);
  // Seen under less than 0.001 rad: even along the segment.
  EXPECT_LT(gn::maskcalc::arc_points(5, {100, 0, 1}, {100, 0.04, 1}, out), 0.001);
  EXPECT_DOUBLE_EQ(out[2].y, 0.02);
  // A corner at the view point has no angle: still even, and no NaN.
  EXPECT_EQ(gn::maskcalc::arc_points(5, {0, 0, 0}, {4, 0, 4}, out), 0);
  EXPECT_DOUBLE_EQ(out[1].x, 1);
  EXPECT_DOUBLE_EQ(out[4].z, 4);
  // Collinear with the view point, cosine rounding past 1: no NaN.
  gn::maskcalc::arc_points(5, {0.1, 0.2, 0.3}, {0.3, 0.6, 0.9}, out);
  for (const Vec3& p : out) EXPECT_FALSE(std::isnan(p.x + p.y + p.z));
}

TEST(Maskcalc, ProjectionsPutTheHorizonAtOneAndTheZenithAtTheCentre) {
  struct Case {
    Projection p;
    double at45;  // chart radius 45 degrees up
  };
  const double z = std::numbers::pi / 4;
  for (const Case& c : {Case{Projection::stereographic, std::tan(z / 2)},
                        {Projection::equivalent, std::sqrt(2) * std::sin(z / 2)},
                        {Projection::orthographic, std::sin(z)}}) {
    const Vec3 up = gn::maskcalc::project({0, 0, 10}, c.p);
    EXPECT_NEAR(up.x, 0, 1e-15);
    EXPECT_NEAR(up.y, 0, 1e-15);
    EXPECT_EQ(up.z, 10);
    const Vec3 h = gn::maskcalc::project({0, 5, 0}, c.p);
    EXPECT_NEAR(h.x, 0, 1e-15);
    EXPECT_NEAR(h.y, 1, 1e-15);
    EXPECT_EQ(h.z, 5);
    const Vec3 m = gn::maskcalc::project({3, 0, 3}, c.p);
    EXPECT_NEAR(m.x, c.at45, 1e-15) << int(c.p);
    EXPECT_NEAR(m.z, 3 * std::sqrt(2), 1e-15);
  }
  EXPECT_EQ(gn::maskcalc::project({0, 0, 0}, Projection::stereographic).z, 0);
}

TEST(Maskcalc, CutAtTheViewPointPlane) {
  // Face 1 wholly below, face 2 cut into a quadrilateral, face 3 cut into a triangle, face
  // 4 wholly above.
  const std::vector<double> v = {0, 0, -1, 1, 0, -1, 0, 1, -2,  //
                                 0, 0, 1,  1, 0, 1,  0, 1, -1,  //
                                 0, 0, -1, 1, 0, -1, 0, 1, 1,   //
                                 0, 0, 1,  1, 0, 2,  0, 1, 3};
  const std::vector<std::int32_t> f = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const auto cut = gn::maskcalc::cut_at_view_point(f, v, false);
  ASSERT_EQ(cut.kept.size(), 4u);
  EXPECT_EQ(cut.kept[0].face, 2);
  EXPECT_EQ(cut.kept[1].face, 2);
  EXPECT_EQ(cut.kept[2].face, 3);
  EXPECT_EQ(cut.kept[3].face, 4);
  for (const KeptTriangle& t : cut.kept)
    for (const Vec3& p : {t.a, t.b, t.c}) EXPECT_GE(p.z, 1e-10);
  EXPECT_EQ(cut.cut_record.size(), 2u * 18u);
  EXPECT_EQ(cut.cut_record[18 + 14], -1);  // face 3 kept one triangle: D.z stays -1

  // A view point at height exactly 0 keeps every face whole.
  EXPECT_EQ(gn::maskcalc::cut_at_view_point(f, v, true).kept.size(), 4u);
  EXPECT_EQ(gn::maskcalc::cut_at_view_point(f, v, true).kept[0].face, 1);
}

TEST(Maskcalc, FacesInPlanesThroughTheViewPointAreSeenEdgeOn) {
  // Relative to the view point: a wall in x = 2 (not through it), two faces in y = 0 (one
  // across its horizontal plane, one above it), a face without area, and a face in
  // y = 1e-6, a micrometre away.
  const std::vector<double> v = {2,  -1, 1,  2, 1, 1, 2, 0, 3,  //
                                 -5, 0,  -1, 5, 0, -1, 5, 0, 2,  //
                                 -5, 0,  1,  5, 0, 1,  0, 0, 3,  //
                                 1,  1,  1,  2, 2, 2,  3, 3, 3,  //
                                 -5, 1e-6, 1, 5, 1e-6, 1, 0, 1e-6, 3};
  const std::vector<std::int32_t> f = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  for (bool at_zero : {false, true}) {
    const auto cut = gn::maskcalc::cut_at_view_point(f, v, at_zero);
    ASSERT_EQ(cut.kept.size(), 2u);
    EXPECT_EQ(cut.kept[0].face, 1);
    EXPECT_EQ(cut.kept[1].face, 5);
    EXPECT_TRUE(cut.cut_record.empty());
  }
}

TEST(Maskcalc, CountsThatDoNotFitAnInt32AreRefused) {
  std::int32_t nvo = 0, nfo = 0;
  ASSERT_TRUE(gn::maskcalc::mask_counts(1'500'000, 36, nvo, nfo));
  EXPECT_EQ(nvo, 1'500'000 * 741);
  EXPECT_EQ(nfo, 1'500'000 * 1369);
  EXPECT_FALSE(gn::maskcalc::mask_counts(1'600'000, 36, nvo, nfo));  // triangles overflow
  EXPECT_FALSE(gn::maskcalc::mask_counts(1, 46340, nvo, nfo));       // 46341^2 triangles
  EXPECT_FALSE(gn::maskcalc::mask_counts(1, 0, nvo, nfo));
  // A precision beyond the bound is refused even where no triangle would use it.
  EXPECT_FALSE(gn::maskcalc::mask_counts(0, 2'000'000'000, nvo, nfo));
  EXPECT_FALSE(gn::maskcalc::mask_counts(1, gn::maskcalc::kMaxPrecision + 1, nvo, nfo));
  EXPECT_TRUE(gn::maskcalc::mask_counts(0, gn::maskcalc::kMaxPrecision, nvo, nfo));
  EXPECT_EQ(nvo, 0);

  const KeptTriangle face{{1, 0, 1}, {0, 1, 1}, {-1, -1, 1}, 1};
  Collect out;
  EXPECT_FALSE(gn::maskcalc::write_mask({&face, 1}, 46340, Projection::stereographic, out));
  EXPECT_EQ(out.nvo, -1);  // nothing written
}

// Triangles at every distance, in more batches than one run of the threads takes at p = 36:
// the near ones bend on the chart, the far and thin ones do not. Their mask comes out the
// same on one thread and on four, and the shown mask is the whole one with each straight
// triangle joined: its corners (block vertices 1, m, last) and one piece on them, the counts
// given again at the end.
TEST(Maskcalc, ShownMaskIsTheWholeMaskJoinedOnAnyNumberOfThreads) {
  std::vector<KeptTriangle> kept;
  for (int i = 0; i < 1600; ++i) {
    const double d = 2 + (i % 97) * (i % 89), a = 0.37 * i, s = 0.5 + (i % 7);
    const Vec3 at{d * std::cos(a), d * std::sin(a), 1.0 + (i % 13)};
    kept.push_back({at, {at.x + s, at.y, at.z}, {at.x, at.y + 0.1 * s, at.z + s}, i + 1});
  }
  const int p = 36, m = p + 2;
  const std::size_t per_vertex = m * (m + 1) / 2, per_face = (m - 1) * (m - 1);
  const int threads = omp_get_max_threads();
  Collect whole[2], shown[2];
  for (int run = 0; run < 2; ++run) {
    omp_set_num_threads(run == 0 ? 1 : std::max(threads, 4));
    ASSERT_TRUE(gn::maskcalc::write_mask(kept, p, Projection::stereographic, whole[run]));
    ASSERT_TRUE(gn::maskcalc::write_shown_mask(kept, p, Projection::stereographic, shown[run]));
  }
  omp_set_num_threads(threads);
  EXPECT_EQ(whole[0].v, whole[1].v);
  EXPECT_EQ(whole[0].t, whole[1].t);
  EXPECT_EQ(shown[0].v, shown[1].v);
  EXPECT_EQ(shown[0].t, shown[1].t);

  Collect joined;  // the whole mask joined here, block by block
  std::size_t straight = 0;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const auto first = static_cast<std::int32_t>(joined.v.size() / 3);
    const std::span<const double> block(&whole[0].v[3 * per_vertex * k], 3 * per_vertex);
    const std::span<const std::int32_t> pieces(&whole[0].t[4 * per_face * k], 4 * per_face);
    if (gn::maskcalc::shows_straight(block, m, gn::maskcalc::kShowsStraight)) {
      ++straight;
      for (std::size_t i : {std::size_t{0}, std::size_t(m - 1), per_vertex - 1})
        joined.v.insert(joined.v.end(), block.begin() + 3 * i, block.begin() + 3 * i + 3);
      joined.t.insert(joined.t.end(), {first + 1, first + 2, first + 3, kept[k].face});
      continue;
    }
    joined.v.insert(joined.v.end(), block.begin(), block.end());
    const auto shift = first - static_cast<std::int32_t>(per_vertex * k);
    for (std::size_t i = 0; i < pieces.size(); ++i)
      joined.t.push_back(i % 4 == 3 ? pieces[i] : pieces[i] + shift);
  }
  EXPECT_GT(straight, 50u);
  EXPECT_LT(straight, kept.size() - 50);
  EXPECT_EQ(shown[0].v, joined.v);
  EXPECT_EQ(shown[0].t, joined.t);
  EXPECT_EQ(std::size_t(shown[0].nvo), joined.v.size() / 3);
  EXPECT_EQ(std::size_t(shown[0].nfo), joined.t.size() / 4);
}

}  // namespace
