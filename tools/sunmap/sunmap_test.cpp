#include "tools/sunmap/sunmap.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <random>
#include <tuple>

#include "tools/common/clip.hpp"

namespace gn::tools {
namespace {

// Random triangles over a 20 m square and points among them at random heights.
SunmapJob random_job(unsigned seed, int nf, int np, std::int32_t grid, bool level) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(0, 20), off(-3, 3), h(0, 8);
  SunmapJob job;
  SceneInput& s = job.scene;
  for (int f = 0; f < nf; ++f) {
    const double cx = pos(rng), cy = pos(rng);
    for (int m = 0; m < 3; ++m) {
      s.X.push_back(cx + off(rng));
      s.Y.push_back(cy + off(rng));
      s.Z.push_back(h(rng));
      s.faces.push_back(3 * f + m + 1);
    }
  }
  for (int p = 0; p < np; ++p) {
    s.PX.push_back(pos(rng));
    s.PY.push_back(pos(rng));
    s.PZ.push_back(level ? 2.0 : 0.5 + h(rng) / 4);
  }
  job.grid = grid;
  return job;
}

// The ray-casting loop written out plainly: every direction, every clipped triangle, every
// point not yet hidden.
SunmapResult plain_sunmap(SunmapJob job, SkyProjection projection) {
  SceneInput& s = job.scene;
  const std::size_t np = s.PX.size();
  double zmin = *std::min_element(s.PZ.begin(), s.PZ.end());
  double zmax = *std::max_element(s.PZ.begin(), s.PZ.end());
  const double xmin = *std::min_element(s.PX.begin(), s.PX.end());
  const double xmax = *std::max_element(s.PX.begin(), s.PX.end());
  const double ymin = *std::min_element(s.PY.begin(), s.PY.end());
  const double ymax = *std::max_element(s.PY.begin(), s.PY.end());
  if (zmin == zmax && zmin != 0) {
    for (double& z : s.PZ) z = 0;
    for (double& z : s.Z) z -= zmin;
    zmin = zmax = 0;
  }
  shift_points_off_edges(s.faces, s.X, s.Y, s.PX, s.PY);
  std::vector<Triangle> tris;
  clip_scene_at_height(s.faces, s.X, s.Y, s.Z, zmin, tris);
  const std::size_t g = static_cast<std::size_t>(job.grid);
  const auto c = sky_cell_centres(job.grid);
  SunmapResult r;
  r.grid.assign(g * g, -1);
  std::vector<int> hidden(np);
  int inside = 0;
  for (std::size_t j = 0; j < g; ++j)
    for (std::size_t i = 0; i < g; ++i) {
      if (c[i] * c[i] + c[j] * c[j] > 1) continue;
      ++inside;
      const Vec3 u = sky_direction(c[i], c[j], projection);
      std::vector<double> qx(np), qy(np);
      for (std::size_t p = 0; p < np; ++p) {
        qx[p] = s.PX[p] - (s.PZ[p] / u.z) * u.x;
        qy[p] = s.PY[p] - (s.PZ[p] / u.z) * u.y;
      }
      const double bx[4] = {xmin - (zmin / u.z) * u.x, xmax - (zmin / u.z) * u.x,
                            xmin - (zmax / u.z) * u.x, xmax - (zmax / u.z) * u.x};
      const double by[4] = {ymin - (zmin / u.z) * u.y, ymax - (zmin / u.z) * u.y,
                            ymin - (zmax / u.z) * u.y, ymax - (zmax / u.z) * u.y};
      const double bx0 = *std::min_element(bx, bx + 4), bx1 = *std::max_element(bx, bx + 4);
      const double by0 = *std::min_element(by, by + 4), by1 = *std::max_element(by, by + 4);
      std::vector<bool> mark(np);
      int result = 0;
      for (std::size_t k = 0; k < tris.size(); ++k) {
        const Triangle& t = tris[k];
        double tx[3], ty[3];
        for (int m = 0; m < 3; ++m) {
          tx[m] = t.v[m].x - (t.v[m].z / u.z) * u.x;
          ty[m] = t.v[m].y - (t.v[m].z / u.z) * u.y;
        }
        const double x0 = std::min({tx[0], tx[1], tx[2]}), x1 = std::max({tx[0], tx[1], tx[2]});
        const double y0 = std::min({ty[0], ty[1], ty[2]}), y1 = std::max({ty[0], ty[1], ty[2]});
        if (x0 > bx1 || y0 > by1 || x1 < bx0 || y1 < by0) continue;
        const double D = (ty[2] - ty[0]) * (tx[1] - tx[0]) - (ty[1] - ty[0]) * (tx[2] - tx[0]);
        if (std::abs(D) < 1e-6) continue;
        const double ztop = std::max({t.v[0].z, t.v[1].z, t.v[2].z});
        for (std::size_t p = 0; p < np; ++p) {
          if (mark[p] || !(s.PZ[p] < ztop)) continue;
          if (qx[p] < x0 || qx[p] > x1 || qy[p] < y0 || qy[p] > y1) continue;
          const double dx = qx[p] - tx[0], dy = qy[p] - ty[0];
          const double ss = (dx * (ty[2] - ty[0]) - dy * (tx[2] - tx[0])) / D;
          const double tt = ((tx[1] - tx[0]) * dy - dx * (ty[1] - ty[0])) / D;
          if (ss < 0 || ss > 1 || tt < 0 || tt > 1 || ss + tt > 1) continue;
          if ((1 - ss - tt) * t.v[0].z + ss * t.v[1].z + tt * t.v[2].z < s.PZ[p]) continue;
          mark[p] = true;
          ++hidden[p];
          result = static_cast<int>(k + 1);
        }
      }
      r.grid[i * g + j] = result;
    }
  for (std::size_t p = 0; p < np; ++p) r.factors.push_back(100.0 * (inside - hidden[p]) / inside);
  return r;
}

TEST(Sunmap, MatchesThePlainRayCastingLoop) {
  // Fewer triangles than points (binned search), many more (rays through Embree) and a few
  // per point (the two searches timed on a few directions, the faster going on), with a
  // few points (one block) or many (blocks of points, more hidden points per direction than
  // are kept as candidates for its largest first hider).
  for (auto projection :
       {SkyProjection::Stereographic, SkyProjection::Equivalent, SkyProjection::Orthographic}) {
    for (const auto& [faces, points, level] :
         {std::tuple{120, 150, true}, {120, 150, false}, {700, 8, true}, {700, 8, false},
          {2500, 120, true}, {2500, 120, false}, {300, 120, true}, {300, 120, false}}) {
      const SunmapJob job = random_job(11, faces, points, 24, level);
      SunmapJob ours = job;
      const SunmapResult got = sunmap(ours, {projection, true});
      const SunmapResult want = plain_sunmap(job, projection);
      EXPECT_EQ(got.factors, want.factors) << int(projection) << level;
      EXPECT_EQ(got.grid, want.grid) << int(projection) << level;
      EXPECT_LT(*std::min_element(got.factors.begin(), got.factors.end()), 90);
    }
  }
}

// Every point under a small low triangle of its own and a wide roof above all of them, last in
// the table: where a ray meets the roof first, its hider found is larger than the point's
// first hider. Toward high directions the largest first hider is then smaller than the hiders
// found of many points (more than are kept as its candidates), on one thread and on several.
TEST(Sunmap, LargestFirstHiderBelowTheHidersFoundOfManyPoints) {
  SunmapJob job;
  SceneInput& s = job.scene;
  const auto face = [&](std::initializer_list<Vec3> vs) {
    for (const Vec3& v : vs) {
      s.X.push_back(v.x);
      s.Y.push_back(v.y);
      s.Z.push_back(v.z);
      s.faces.push_back(static_cast<std::int32_t>(s.X.size()));
    }
  };
  for (int p = 0; p < 200; ++p) {
    const double x = 1.0 * (p % 20), y = 1.0 * (p / 20);
    s.PX.push_back(x + 0.31);
    s.PY.push_back(y + 0.27);
    s.PZ.push_back(0.5);
    face({{x, y, 2}, {x + 0.6, y, 2}, {x, y + 0.6, 2}});
  }
  for (int k = 0; k < 1000; ++k)  // far away: enough triangles per point for the rays to be cast
    face({{5e3 + k, 0, 1}, {5e3 + k + 0.5, 0, 1}, {5e3 + k, 0.5, 1}});
  face({{-1e4, -1e4, 10}, {1e4, -1e4, 10}, {0, 1e4, 10}});
  job.grid = 16;
  const int threads = omp_get_max_threads();
  for (const int t : {1, 4}) {
    omp_set_num_threads(t);
    SunmapJob ours = job;
    const SunmapResult got = sunmap(ours, {SkyProjection::Equivalent, true});
    const SunmapResult want = plain_sunmap(job, SkyProjection::Equivalent);
    EXPECT_EQ(got.factors, want.factors) << t;
    EXPECT_EQ(got.grid, want.grid) << t;
    // Directions high enough for the small triangles to hide their points.
    EXPECT_GT(std::count_if(want.grid.begin(), want.grid.end(),
                            [](std::int32_t k) { return k > 100 && k <= 200; }),
              0);
  }
  omp_set_num_threads(threads);
}

// One job of many points (few triangles per point: binned) against the same points in two
// jobs (more triangles per point: cast through Embree), on an object's map plane and for free
// points on the ground: the same factor for each point, and each sky cell's largest first
// hider the larger of the two jobs'.
TEST(Sunmap, HalvesOfThePointsAgreeWithOneJobOfAllPoints) {
  for (const bool object_map : {true, false}) {
    SunmapJob all = random_job(9, 700, 200, 16, true);
    for (double& z : all.scene.PZ) z = 0;
    all.object_map = object_map;
    SunmapJob whole = all;
    const SunmapResult want = sunmap(whole, {SkyProjection::Stereographic, true});
    std::vector<std::int32_t> grid(want.grid.size(), -1);
    for (const std::size_t first : {0, 100}) {
      SunmapJob half = all;
      for (std::vector<double>* v : {&half.scene.PX, &half.scene.PY, &half.scene.PZ})
        *v = std::vector<double>(v->begin() + first, v->begin() + first + 100);
      const SunmapResult got = sunmap(half, {SkyProjection::Stereographic, true});
      for (std::size_t p = 0; p < 100; ++p)
        EXPECT_EQ(got.factors[p], want.factors[first + p]) << object_map << " " << first + p;
      for (std::size_t c = 0; c < grid.size(); ++c) grid[c] = std::max(grid[c], got.grid[c]);
    }
    EXPECT_EQ(grid, want.grid) << object_map;
    EXPECT_LT(*std::min_element(want.factors.begin(), want.factors.end()), 90);
  }
}

TEST(Sunmap, ResultDoesNotDependOnTheNumberOfThreads) {
  const SunmapJob job = random_job(5, 300, 400, 40, false);
  SunmapJob a = job, b = job;
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const SunmapResult one = sunmap(a, {SkyProjection::Orthographic, true});
  omp_set_num_threads(std::max(threads, 4));
  const SunmapResult many = sunmap(b, {SkyProjection::Orthographic, true});
  omp_set_num_threads(threads);
  EXPECT_EQ(one.factors, many.factors);
  EXPECT_EQ(one.grid, many.grid);
}

TEST(Sunmap, EmptySceneObjectMapAndGridEdges) {
  SunmapJob job;
  job.scene.PX = {0, 1};
  job.scene.PY = {0, 1};
  job.scene.PZ = {0, 0};
  job.grid = 1;
  SunmapJob one = job;
  EXPECT_EQ(sunmap(one, {}).factors, (std::vector<double>{100, 100}));
  EXPECT_EQ(sunmap(one, {}).grid, std::vector<std::int32_t>{0});

  // An object map tilted 45 degrees: the grid cells below the true horizon count as hidden.
  job.grid = 50;
  job.object_map = true;
  job.frame_z[0] = -std::sqrt(0.5);
  job.frame_z[2] = std::sqrt(0.5);
  SunmapJob tilted = job;
  const SunmapResult r = sunmap(tilted, {SkyProjection::Stereographic, false});
  const auto c = sky_cell_centres(50);
  int inside = 0, below = 0;
  for (double x : c)
    for (double y : c)
      if (x * x + y * y <= 1) {
        ++inside;
        below += below_true_horizon(sky_direction(x, y, SkyProjection::Stereographic), job.frame_z);
      }
  EXPECT_GT(below, 0);
  EXPECT_EQ(r.factors[0], 100.0 * (inside - below) / inside);
  for (std::size_t corner : {0u, 49u, 49u * 50u, 50u * 50u - 1u}) EXPECT_EQ(r.grid[corner], -1);
}

TEST(Sunmap, PointsAtOneHeightAreLevelledWithTheScene) {
  SunmapJob high = random_job(3, 80, 60, 30, true);  // points at 2 m
  SunmapJob low = high;
  for (double& z : low.scene.PZ) z = 0;
  for (double& z : low.scene.Z) z -= 2;
  EXPECT_EQ(sunmap(high, {}).factors, sunmap(low, {}).factors);
}

TEST(Sunmap, PointsAtHugeFiniteExtentsAreMapped) {
  SunmapJob job;
  job.scene.X = {0, 10, 0};
  job.scene.Y = {0, 0, 10};
  job.scene.Z = {5, 5, 5};
  job.scene.faces = {1, 2, 3};
  job.scene.PX = {1e308, -1e308, 0.5};
  job.scene.PY = {1e308, -1e308, 0.5};
  job.scene.PZ = {0, 0, 0};
  job.grid = 20;
  for (bool shift : {true, false}) {
    SunmapJob j = job;
    SunmapOptions options;
    options.shift = shift;
    const SunmapResult r = sunmap(j, options);
    ASSERT_EQ(r.factors.size(), 3u);
    EXPECT_EQ(r.factors[0], 100.0);  // far from the roof: the whole sky
    EXPECT_LT(r.factors[2], 100.0);  // under it
  }
}

}  // namespace
}  // namespace gn::tools
