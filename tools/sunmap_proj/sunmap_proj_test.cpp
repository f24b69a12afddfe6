/*
 * Checks the chart helpers on values worked by hand, then the factors and raster of sunmap_proj on
 * small scenes whose result can be reasoned out, and last against the ray casting of sunmap on a
 * random scene. points_job, add_triangle and random_scene build the jobs in memory. A factor is a
 * percentage, 100 for an open sky, and a covered raster cell holds the 1-based number of a
 * triangle. sunmap_proj shifts the job it is given, so a scene needed twice is copied before its
 * first run.
 */
#include "tools/sunmap_proj/sunmap_proj.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <numbers>
#include <random>

#include "tools/sunmap/sunmap.hpp"

namespace gn::tools {
namespace {

SunmapJob points_job(std::vector<Vec3> points, std::int32_t grid) {
  SunmapJob job;
  for (const Vec3& p : points) {
    job.scene.PX.push_back(p.x);
    job.scene.PY.push_back(p.y);
    job.scene.PZ.push_back(p.z);
  }
  job.grid = grid;
  return job;
}

// Each corner gets its own vertex, and the face index is the vertex count after the push, so
// indices start at 1: the first triangle is 1, 2, 3 and the second 4, 5, 6.
void add_triangle(SunmapJob& job, Vec3 a, Vec3 b, Vec3 c) {
  for (const Vec3& v : {a, b, c}) {
    job.scene.X.push_back(v.x);
    job.scene.Y.push_back(v.y);
    job.scene.Z.push_back(v.z);
    job.scene.faces.push_back(static_cast<std::int32_t>(job.scene.X.size()));
  }
}

// Random upright and lying triangles around points lifted above the ground.
SunmapJob random_scene(unsigned seed, int nf, int np, std::int32_t grid) {
  // Braced initialisers evaluate left to right, so the draws come in a fixed order and a seed
  // repeats its scene. Points at 0.2 to 3 stand among vertices at 0 to 10, so triangles can cross
  // a point's own plane.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(0, 30), off(-4, 4), h(0, 10), ph(0.2, 3);
  SunmapJob job;
  for (int f = 0; f < nf; ++f) {
    const double cx = pos(rng), cy = pos(rng);
    Vec3 v[3];
    for (Vec3& x : v) x = {cx + off(rng), cy + off(rng), h(rng)};
    add_triangle(job, v[0], v[1], v[2]);
  }
  for (int p = 0; p < np; ++p) {
    job.scene.PX.push_back(pos(rng));
    job.scene.PY.push_back(pos(rng));
    job.scene.PZ.push_back(ph(rng));
  }
  job.grid = grid;
  return job;
}

TEST(ChartGeometry, ImagesCirclesAndAngles) {
  const Point2 zenith = stereographic_image({0, 0, 3});
  EXPECT_EQ(zenith.x, 0);
  EXPECT_EQ(zenith.y, 0);
  // The unit direction is (0.7071, 0, 0.7071) and its image x / (1 + z) = 0.7071 / 1.7071 =
  // 0.4142.
  const Point2 p = stereographic_image({1, 0, 1});
  EXPECT_NEAR(p.x, std::sqrt(0.5) / (std::sqrt(0.5) + 1), 1e-15);

  // The third point is only about 1e-9 off the diagonal, which must still count as in line.
  EXPECT_FALSE(circle_through({0, 0}, {1, 1}, {2, 2 + 1e-9}));
  const auto c = circle_through({1, 0}, {0, 1}, {-1, 0});
  ASSERT_TRUE(c);
  EXPECT_NEAR(c->c.x, 0, 1e-15);
  EXPECT_NEAR(c->c.y, 0, 1e-15);
  EXPECT_NEAR(c->r, 1, 1e-15);

  const Circle unit{{0, 0}, 1};
  struct Case {
    Point2 p;
    double angle;
  };
  // The last point lies just outside the circle: its cosine would be -1.0000001, whose arc cosine
  // is NaN, yet the angle must come out as pi.
  for (const Case& k : {Case{{1, 0}, 0},
                        {{0, 1}, std::numbers::pi / 2},
                        {{-1, 0}, std::numbers::pi},
                        {{0, -1}, 3 * std::numbers::pi / 2},
                        {{-1.0000001, 0}, std::numbers::pi}})
    EXPECT_NEAR(angle_on_circle(k.p, unit), k.angle, 1e-12) << k.p.x << " " << k.p.y;
}

TEST(SunmapProj, EmptySceneAndTheShareBelowTheHorizon) {
  SunmapJob free = points_job({{0, 0, 0}, {1, 2, 3}}, 40);
  EXPECT_EQ(sunmap_proj(free, {SkyProjection::Orthographic, true}).factors,
            (std::vector<double>{100, 100}));
  for (auto projection :
       {SkyProjection::Stereographic, SkyProjection::Equivalent, SkyProjection::Orthographic}) {
    SunmapJob wall = points_job({{0, 0, 0}}, 100);
    wall.object_map = true;
    // The second frame axis points up and the other two are level, so the horizon cuts the chart
    // in half.
    wall.frame_z[0] = 0;
    wall.frame_z[1] = 1;
    wall.frame_z[2] = 0;
    const SunmapResult r = sunmap_proj(wall, {projection, false});
    // Stereographic cells count alike and 100 cells split 50 to a side, so the share is exact; the
    // other projections add rounded weights and need a tolerance.
    if (projection == SkyProjection::Stereographic) {
      EXPECT_EQ(r.factors[0], 50.0);
    }
    EXPECT_NEAR(r.factors[0], 50.0, 1e-9) << int(projection);
    EXPECT_EQ(r.grid[0], -1);
  }
}

TEST(SunmapProj, DegenerateImagesHideNothingAndCellsCountOnce) {
  // A vertical triangle in a plane through the point: its images lie on a line.
  SunmapJob edge_on = points_job({{0, 0, 0}}, 60);
  // The plane is y = 0, so the images fall on the x axis, at about 0.414, 0.721 and 0.236, and
  // enclose no area.
  add_triangle(edge_on, {1, 0, 1}, {3, 0, 1}, {2, 0, 4});
  EXPECT_EQ(sunmap_proj(edge_on, {SkyProjection::Stereographic, false}).factors[0], 100.0);
  // A triangle far away: its vertex images lie closer than 1e-5.
  SunmapJob tiny = points_job({{0, 0, 0}}, 60);
  // At a distance of 1e6, a side of 1e-3 spans only about 1e-9 of the chart.
  add_triangle(tiny, {1e6, 0, 1}, {1e6, 1e-3, 1}, {1e6, 0, 1.001});
  EXPECT_EQ(sunmap_proj(tiny, {SkyProjection::Stereographic, false}).factors[0], 100.0);

  // Two identical roofs: the covered cells count once and carry the first triangle's number.
  SunmapJob one = points_job({{0, 0, 0}}, 60);
  add_triangle(one, {-1, -1, 1}, {1, -1, 1}, {0, 1, 1});
  // Copied before the first run, while the job is still unshifted.
  SunmapJob two = one;
  add_triangle(two, {-1, -1, 1}, {1, -1, 1}, {0, 1, 1});
  const SunmapResult r1 = sunmap_proj(one, {SkyProjection::Stereographic, false});
  const SunmapResult r2 = sunmap_proj(two, {SkyProjection::Stereographic, false});
  EXPECT_LT(r1.factors[0], 100.0);
  EXPECT_EQ(r1.factors, r2.factors);
  EXPECT_EQ(r1.grid, r2.grid);
  // Row 29, column 29 of 60 touches the zenith, which the roof covers. A duplicate that overwrote
  // the cell would leave 2 here.
  EXPECT_EQ(r1.grid[29 * 60 + 29], 1);
}

TEST(SunmapProj, PointsAtZeroAreCutJustAboveThemselvesLikeRayCasting) {
  // A point standing on a ground panel at z = 0, beside a flat panel at 0, above a panel
  // lying below it, and near a panel rising from below: what lies below the point's own
  // plane hides nothing in either tool.
  const Vec3 panels[][3] = {{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}},
                            {{0.5, -1, 0}, {3, -1, 0}, {3, 1, 0}},
                            {{0.2, -0.2, -0.3}, {0.3, 0.2, -0.1}, {-0.2, 0.1, 0.0}},
                            {{1, -1, -1}, {1, 1, -1}, {2, 0, 0}}};
  for (const auto& t : panels) {
    SunmapJob job = points_job({{0, 0, 0}}, 50);
    add_triangle(job, t[0], t[1], t[2]);
    SunmapJob a = job, b = job;
    // The first x differs between panels (-1, 0.5, 0.2, 1), so the message tells which one failed.
    EXPECT_EQ(sunmap_proj(a, {SkyProjection::Orthographic, false}).factors[0], 100.0) << t[0].x;
    EXPECT_EQ(sunmap(b, {SkyProjection::Orthographic, false}).factors[0], 100.0) << t[0].x;
  }
}

TEST(SunmapProj, AgreesWithRayCastingAndWithItselfOnOneThread) {
  const SunmapJob job = random_scene(21, 200, 60, 80);
  for (auto projection :
       {SkyProjection::Stereographic, SkyProjection::Equivalent, SkyProjection::Orthographic}) {
    SunmapJob a = job, b = job;
    const SunmapResult proj = sunmap_proj(a, {projection, true});
    const SunmapResult rays = sunmap(b, {projection, true});
    double worst = 0;
    for (std::size_t p = 0; p < proj.factors.size(); ++p)
      worst = std::max(worst, std::abs(proj.factors[p] - rays.factors[p]));
    EXPECT_LT(worst, 1.0) << int(projection);
    // Some point must be well shaded, or the agreement above could come from open skies alone.
    EXPECT_LT(*std::min_element(proj.factors.begin(), proj.factors.end()), 90);
  }
  SunmapJob a = job, b = job;
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const SunmapResult one = sunmap_proj(a, {SkyProjection::Equivalent, true});
  // At least 4 threads are asked for, so a machine with one core still compares two different
  // thread counts.
  omp_set_num_threads(std::max(threads, 4));
  const SunmapResult many = sunmap_proj(b, {SkyProjection::Equivalent, true});
  // The setting outlives the test, so the former count is put back for the tests that follow.
  omp_set_num_threads(threads);
  EXPECT_EQ(one.factors, many.factors);
  EXPECT_EQ(one.grid, many.grid);
  // The grid is the raster of the last point alone.
  SunmapJob last =
      points_job({{job.scene.PX.back(), job.scene.PY.back(), job.scene.PZ.back()}}, 80);
  // Faces are copied in their order because the raster stores triangle numbers, which must match
  // for the grids to be equal.
  last.scene.faces = job.scene.faces;
  last.scene.X = job.scene.X;
  last.scene.Y = job.scene.Y;
  last.scene.Z = job.scene.Z;
  EXPECT_EQ(sunmap_proj(last, {SkyProjection::Equivalent, false}).grid, one.grid);
}

}  // namespace
}  // namespace gn::tools
