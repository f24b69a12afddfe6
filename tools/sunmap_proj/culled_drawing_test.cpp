// The culled drawing of sunmap_proj against the plain one (every triangle into every
// point's chart): the same factors and grid, bit for bit, on scenes made to sit on the
// edges of what the culling may skip.
#include <gtest/gtest.h>
#include <omp.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "tools/common/synthetic_town.hpp"
#include "tools/sunmap_proj/sunmap_proj.hpp"

namespace gn::tools {
namespace {

constexpr double kPi = std::numbers::pi;

void add_point(SunmapJob& job, const Vec3& p) {
  job.scene.PX.push_back(p.x);
  job.scene.PY.push_back(p.y);
  job.scene.PZ.push_back(p.z);
}

void add_triangle(SunmapJob& job, const Vec3& a, const Vec3& b, const Vec3& c) {
  for (const Vec3& v : {a, b, c}) {
    job.scene.X.push_back(v.x);
    job.scene.Y.push_back(v.y);
    job.scene.Z.push_back(v.z);
    job.scene.faces.push_back(static_cast<std::int32_t>(job.scene.X.size()));
  }
}

Vec3 along(const Vec3& p, const Vec3& u, double t) {
  return {p.x + t * u.x, p.y + t * u.y, p.z + t * u.z};
}

// The direction of the chart's cell (i, j) (0-based) of a grid.
Vec3 cell_direction(std::int32_t grid, int i, int j) {
  const std::vector<double> c = sky_cell_centres(grid);
  return sky_direction(c[static_cast<std::size_t>(i)], c[static_cast<std::size_t>(j)],
                       SkyProjection::Stereographic);
}

// Triangles whose vertices or edges lie exactly on the directions of cell centres seen from
// the first point, at distances from a metre to ten kilometres: vertices on centres, edges
// through two centres of one row or column, thin slivers along a row.
void add_on_centres(SunmapJob& job, std::mt19937& rng) {
  const Vec3 P{job.scene.PX[0], job.scene.PY[0], job.scene.PZ[0]};
  const int g = job.grid;
  std::uniform_int_distribution<int> cell(0, g - 1);
  std::uniform_real_distribution<double> far(0, 4);
  for (int n = 0; n < 60; ++n) {
    const int i = cell(rng), j = cell(rng), di = (n % 3) + 1;
    const std::vector<double> c = sky_cell_centres(g);
    const auto inside = [&](int a, int b) {
      return a >= 0 && b >= 0 && a < g && b < g &&
             c[std::size_t(a)] * c[std::size_t(a)] + c[std::size_t(b)] * c[std::size_t(b)] < 1;
    };
    if (!inside(i, j) || !inside(i + di, j) || !inside(i, j + 1)) continue;
    const double t = std::pow(10.0, far(rng));
    const Vec3 a = along(P, cell_direction(g, i, j), t);
    const Vec3 b = along(P, cell_direction(g, i + di, j), t * 1.3);
    const Vec3 up = along(P, cell_direction(g, i, j + 1), t * 0.7);
    // A tiny triangle around the centre's direction, or with a vertex on it: its image is
    // far smaller than a cell and still covers the centre.
    const Vec3 u = cell_direction(g, i, j);
    const Vec3 side{-u.y, u.x, 0}, rise{-u.x * u.z, -u.y * u.z, u.x * u.x + u.y * u.y};
    const double s = (n % 4 < 2 ? 2e-4 : 2e-3) * t, lift = n % 4 == 0 ? 0.0 : -0.5;
    const auto near = [&](double p, double q) {
      return Vec3{a.x + s * (p * side.x + q * rise.x), a.y + s * (p * side.y + q * rise.y),
                  a.z + s * (p * side.z + q * rise.z)};
    };
    add_triangle(job, near(-1, lift), near(1, lift), near(0, 1 + lift));
    if (n % 2 == 0) {
      add_triangle(job, a, b, up);
    } else {  // a sliver whose long edge runs through two centres of a row
      add_triangle(job, a, b, {up.x * 1e-7 + a.x * (1 - 1e-7), up.y * 1e-7 + a.y * (1 - 1e-7),
                               up.z * 1e-7 + a.z * (1 - 1e-7)});
    }
  }
}

// Triangles whose edges pass, between their ends, through the directions of cell centres
// seen from the first point (the edge's midpoint lies on the centre's direction): a row then
// crosses the edge's image at the centre itself, from a metre to ten kilometres away.
void add_through_centres(SunmapJob& job, std::mt19937& rng) {
  const Vec3 P{job.scene.PX[0], job.scene.PY[0], job.scene.PZ[0]};
  const int g = job.grid;
  const std::vector<double> c = sky_cell_centres(g);
  std::uniform_int_distribution<int> cell(0, g - 1);
  std::uniform_real_distribution<double> far(0, 4), turn(0, 2 * kPi), unit(0, 1);
  for (int n = 0; n < 80; ++n) {
    const int i = cell(rng), j = cell(rng);
    if (c[std::size_t(i)] * c[std::size_t(i)] + c[std::size_t(j)] * c[std::size_t(j)] > 0.95)
      continue;
    const Vec3 u = cell_direction(g, i, j);
    const double t = std::pow(10.0, far(rng)), az = turn(rng);
    // Half the edge: as long as the centre's height allows, so that it stays above P.
    const double half = t * u.z * (0.1 + 0.8 * unit(rng));
    const Vec3 q = along(P, u, t), e{std::cos(az), std::sin(az), n % 3 == 0 ? 0.0 : 0.3};
    const Vec3 a = along(q, e, half), b = along(q, e, -half);
    const Vec3 third = along(q, {-e.y, e.x, 0.5}, half * (n % 2 == 0 ? 1 : -1));
    add_triangle(job, a, b, third);
  }
}

// Tiny triangles far away (near the horizon and high up), triangles just above the point's
// plane, a roof over the point's vertical and small triangles near the zenith.
void add_awkward(SunmapJob& job, std::mt19937& rng) {
  const Vec3 P{job.scene.PX[0], job.scene.PY[0], job.scene.PZ[0]};
  std::uniform_real_distribution<double> turn(0, 2 * kPi), unit(0, 1);
  for (int n = 0; n < 40; ++n) {
    const double az = turn(rng), dist = std::pow(10.0, 2 + 3 * unit(rng));
    const double rise = n % 2 == 0 ? 1e-9 + 1e-3 * unit(rng) : dist * unit(rng);
    const double size = dist * 1e-3 * unit(rng);
    const Vec3 a{P.x + dist * std::cos(az), P.y + dist * std::sin(az), P.z + rise};
    add_triangle(job, a, {a.x + size, a.y, a.z}, {a.x, a.y + size * 0.5, a.z + size});
  }
  add_triangle(job, {P.x - 3, P.y - 2, P.z + 4}, {P.x + 3, P.y - 2, P.z + 4}, {P.x, P.y + 3, P.z + 4});
  for (int n = 0; n < 10; ++n) {
    const double az = turn(rng), off = 0.02 * unit(rng), h = 5 + 50 * unit(rng), s = 0.03 * h;
    const Vec3 a{P.x + off * h * std::cos(az), P.y + off * h * std::sin(az), P.z + h};
    add_triangle(job, a, {a.x + s, a.y, a.z}, {a.x, a.y + s, a.z + s * 0.2});
  }
}

// Random walls and lying panels around points at several heights, some of them cut by the
// points' planes.
SunmapJob random_job(unsigned seed, int faces, int points, std::int32_t grid) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(0, 30), off(-4, 4), h(0, 10), ph(0.2, 3);
  SunmapJob job;
  job.grid = grid;
  for (int p = 0; p < points; ++p) add_point(job, {pos(rng), pos(rng), p % 3 == 0 ? 1.5 : ph(rng)});
  for (int f = 0; f < faces; ++f) {
    const double cx = pos(rng), cy = pos(rng);
    add_triangle(job, {cx + off(rng), cy + off(rng), h(rng)}, {cx + off(rng), cy + off(rng), h(rng)},
                 {cx + off(rng), cy + off(rng), h(rng)});
  }
  return job;
}

// Points exactly on the plan lines of edges and on vertices of a row of upright boxes.
SunmapJob points_on_edges(std::int32_t grid) {
  SunmapJob job;
  job.grid = grid;
  for (int b = 0; b < 6; ++b) {
    const double x0 = 12.0 * b, x1 = x0 + 5, y0 = 0, y1 = 7, top = 4 + 3 * b;
    const Vec3 c[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    for (int s = 0; s < 4; ++s) {
      const Vec3 a = c[s], d = c[(s + 1) % 4];
      add_triangle(job, a, d, {d.x, d.y, top});
      add_triangle(job, a, {d.x, d.y, top}, {a.x, a.y, top});
    }
    add_triangle(job, {x0, y0, top}, {x1, y0, top}, {x1, y1, top});
    add_triangle(job, {x0, y0, top}, {x1, y1, top}, {x0, y1, top});
    for (const Vec3& p : {Vec3{x0 - 3, y0, 1}, Vec3{x1, y0 - 2, 1}, Vec3{x1 + 3, y1, 0},
                          Vec3{x0, y1 + 1, 2}, Vec3{x1 + 3, y1 + 3, 1}, Vec3{x0 - 1, y0 - 1, top}})
      add_point(job, p);
  }
  return job;
}

struct Case {
  std::string name;
  std::function<SunmapJob()> make;
  bool shift = true;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (std::int32_t grid : {40, 300}) {
    const std::string g = " G" + std::to_string(grid);
    out.push_back({"random" + g, [grid] { return random_job(5, 300, 50, grid); }});
    out.push_back({"cell centres and awkward triangles" + g, [grid] {
                     std::mt19937 rng(11 + static_cast<unsigned>(grid));
                     SunmapJob job = random_job(7, 40, 12, grid);
                     add_on_centres(job, rng);
                     add_awkward(job, rng);
                     return job;
                   },
                   false});
    out.push_back({"edges through cell centres" + g, [grid] {
                     std::mt19937 rng(29 + static_cast<unsigned>(grid));
                     SunmapJob job = random_job(31, 10, 6, grid);
                     add_through_centres(job, rng);
                     return job;
                   },
                   false});
    // Many edges crossing rows at a centre, seen from their only point: some row's quick
    // crossing falls just left of the centre its exact crossing reaches.
    out.push_back({"edges through cell centres, one point" + g, [grid] {
                     std::mt19937 rng(64);
                     SunmapJob job;
                     job.grid = grid;
                     add_point(job, {1, 2, 1.5});
                     add_through_centres(job, rng);
                     return job;
                   },
                   false});
    out.push_back({"points on edges" + g, [grid] { return points_on_edges(grid); }, false});
    out.push_back({"town" + g, [grid] {
                     SunmapJob job;
                     job.scene = synthetic_town({.boxes = 40, .block = 20, .point_spacing = 6});
                     job.grid = grid;
                     return job;
                   }});
    out.push_back({"object map" + g, [grid] {
                     std::mt19937 rng(3);
                     SunmapJob job = random_job(9, 200, 30, grid);
                     for (double& z : job.scene.PZ) z = 0;
                     add_on_centres(job, rng);
                     job.object_map = true;
                     job.frame_z[0] = -std::sqrt(0.5);
                     job.frame_z[2] = std::sqrt(0.5);
                     return job;
                   },
                   false});
    out.push_back({"huge extents" + g, [grid] {
                     SunmapJob job = random_job(23, 30, 4, grid);
                     add_point(job, {1e308, 1e308, 0});
                     add_point(job, {-1e308, 5, 1});
                     add_triangle(job, {1e300, 0, 5}, {-1e300, 1e300, 7}, {0, -1e300, 1e300});
                     add_point(job, {10, 10, 1});
                     return job;
                   }});
    // An object map's point standing above part of its scene is drawn in full.
    out.push_back({"object map above the scene" + g, [grid] {
                     SunmapJob job = random_job(13, 100, 20, grid);
                     job.object_map = true;
                     return job;
                   }});
  }
  return out;
}

// How far the weighted factors (equivalent and orthographic charts) may lie from the plain
// drawing's, in percentage points: the culled drawing adds the covered cells' weights in
// cell order, the plain one as the triangles fill them. Everything else agrees to the bit.
constexpr double kWeightedFactorBound = 1e-9;

// Whether factors a and b agree: to the bit, or within kWeightedFactorBound when weighted.
void expect_factors(const std::vector<double>& a, const std::vector<double>& b,
                    SkyProjection projection, const std::string& what) {
  if (projection == SkyProjection::Stereographic) {
    EXPECT_EQ(a, b) << what;
    return;
  }
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t p = 0; p < a.size(); ++p)
    EXPECT_NEAR(a[p], b[p], kWeightedFactorBound) << what << ", point " << p;
}

// The culled and plain maps of the case in the three projections.
void expect_plain_drawings(const Case& c) {
  const SunmapJob job = c.make();
  ASSERT_FALSE(job.scene.PX.empty()) << c.name;
  for (auto projection :
       {SkyProjection::Stereographic, SkyProjection::Equivalent, SkyProjection::Orthographic}) {
    SunmapJob a = job, b = job;
    const SunmapResult culled = sunmap_proj(a, {projection, c.shift});
    const SunmapResult plain = sunmap_proj_all_triangles(b, {projection, c.shift});
    expect_factors(culled.factors, plain.factors, projection,
                   c.name + ", projection " + std::to_string(int(projection)));
    EXPECT_EQ(culled.grid, plain.grid) << c.name << ", projection " << int(projection);
    // Something is hidden, so the comparison says something.
    EXPECT_LT(*std::min_element(plain.factors.begin(), plain.factors.end()), 100) << c.name;
  }
}

TEST(CulledDrawing, GivesThePlainDrawingsFactorsAndGrid) {
  for (const Case& c : cases()) expect_plain_drawings(c);
}

TEST(CulledDrawing, GridOfTheLastPointNumbersTheCutPieces) {
  // Faces cut by the last point's plane come in two pieces: the grid holds their numbers in
  // the cut table, as the plain drawing numbers them.
  SunmapJob job = random_job(17, 150, 8, 60);
  job.scene.PZ.back() = 5;
  SunmapJob a = job, b = job;
  const SunmapResult culled = sunmap_proj(a, {SkyProjection::Equivalent, false});
  const SunmapResult plain = sunmap_proj_all_triangles(b, {SkyProjection::Equivalent, false});
  EXPECT_EQ(culled.grid, plain.grid);
  EXPECT_GT(*std::max_element(plain.grid.begin(), plain.grid.end()), 150 / 4);
}

// Both drawings share the making of a triangle's images and rows, so comparing them cannot
// see a change of its arithmetic: the culled maps of the cases above keep the bits they had
// before the images were taken two at a time (a digest of the stereographic factors' bits
// and of every projection's grid; the weighted factors are held to the plain drawing's
// within a bound instead).
TEST(CulledDrawing, TheCasesKeepTheirBits) {
  std::uint64_t h = 1469598103934665603u;
  const auto add = [&](std::uint64_t bits) { h = (h ^ bits) * 1099511628211u; };
  for (const Case& c : cases())
    for (auto projection :
         {SkyProjection::Stereographic, SkyProjection::Equivalent, SkyProjection::Orthographic}) {
      SunmapJob job = c.make();
      const SunmapResult r = sunmap_proj(job, {projection, c.shift});
      if (projection == SkyProjection::Stereographic)
        for (const double f : r.factors) add(std::bit_cast<std::uint64_t>(f));
      for (const std::int32_t v : r.grid) add(static_cast<std::uint32_t>(v));
    }
  EXPECT_EQ(h, 0x2cd039479ea9f978u) << std::hex << h;
}

// The weighted factors add the covered cells' weights in cell order: they do not depend on
// the order the scene lists its faces in (the plain drawing's sums in filling order do).
TEST(CulledDrawing, FactorsDoNotDependOnTheOrderOfTheFaces) {
  const SunmapJob job = random_job(19, 200, 25, 60);
  SunmapJob reversed = job;
  const std::size_t nf = job.scene.faces.size() / 3;
  for (std::size_t f = 0; f < nf; ++f)
    for (std::size_t m = 0; m < 3; ++m)
      reversed.scene.faces[3 * f + m] = job.scene.faces[3 * (nf - 1 - f) + m];
  for (auto projection :
       {SkyProjection::Stereographic, SkyProjection::Equivalent, SkyProjection::Orthographic}) {
    SunmapJob a = job, b = reversed;
    const SunmapResult r = sunmap_proj(a, {projection, true});
    EXPECT_EQ(r.factors, sunmap_proj(b, {projection, true}).factors) << int(projection);
    EXPECT_LT(*std::min_element(r.factors.begin(), r.factors.end()), 90) << int(projection);
  }
}

// Consecutive triangles two by two near the points and far away, so that each node of the
// tree in table order holds small boxes beside huge ones; and a town far from the origin.
std::vector<Case> near_and_far_cases() {
  std::vector<Case> out;
  out.push_back(
      {"near and far runs", [] {
         std::mt19937 rng(41);
         std::uniform_real_distribution<double> unit(0, 1), off(-3, 3);
         SunmapJob job;
         job.grid = 60;
         for (int p = 0; p < 6; ++p) add_point(job, {off(rng), off(rng), 1 + unit(rng)});
         for (int r = 0; r < 150; ++r) {
           const bool near = r % 2 == 0;
           const double d = near ? 0.5 + 4 * unit(rng) : std::pow(10.0, 3 + unit(rng));
           const double size = near ? 0.05 + 0.5 * unit(rng) : d * 0.3;
           for (int t = 0; t < 2; ++t) {
             const double az = 2 * kPi * unit(rng);
             const Vec3 a{d * std::cos(az), d * std::sin(az), 1 + (near ? 3 : d * 0.5) * unit(rng)};
             add_triangle(job, a, {a.x + size, a.y, a.z},
                          {a.x, a.y + size * unit(rng), a.z + size});
           }
         }
         return job;
       }});
  out.push_back({"town far from the origin", [] {
                   SunmapJob job;
                   job.scene = synthetic_town({.boxes = 30, .block = 20, .point_spacing = 8});
                   for (std::vector<double>* x : {&job.scene.X, &job.scene.PX})
                     for (double& v : *x) v += 4.5e5;
                   for (std::vector<double>* y : {&job.scene.Y, &job.scene.PY})
                     for (double& v : *y) v += 5.4e6;
                   job.grid = 40;
                   return job;
                 }});
  return out;
}

TEST(CulledDrawing, NearAndFarRunsGiveThePlainDrawings) {
  for (const Case& c : near_and_far_cases()) expect_plain_drawings(c);
}

// Walls standing on the ground beside points above it, east of them and to the north and
// south, none to the west: the walls are cut at the points' height, so their images reach
// the chart's rim, where a row's run ends at its last cell while the first cells of the rows
// stay open. On grids of whole words of cells (64, 128) a run counted one cell too far
// would close a cell of the next row.
TEST(CulledDrawing, RunsToTheChartsRimGiveThePlainDrawings) {
  for (std::int32_t grid : {40, 64, 128}) {
    SunmapJob job;
    job.grid = grid;
    std::mt19937 rng(static_cast<unsigned>(grid));
    std::uniform_real_distribution<double> near(2, 20), top(2, 30), off(-2, 2), height(0.5, 4);
    for (int site = 0; site < 3; ++site) {
      const double cx = 100.0 * site, e = near(rng), n = near(rng), s = near(rng);
      const Vec3 c[4] = {{cx - 30, -s, 0}, {cx + e, -s, 0}, {cx + e, n, 0}, {cx - 30, n, 0}};
      for (int w = 0; w < 3; ++w) {
        const Vec3 a = c[w], d = c[w + 1];
        const double h = top(rng);
        add_triangle(job, a, d, {d.x, d.y, h});
        add_triangle(job, a, {d.x, d.y, h}, {a.x, a.y, h});
      }
      for (int p = 0; p < 6; ++p) add_point(job, {cx + off(rng), off(rng), height(rng)});
    }
    expect_plain_drawings({"walls to the rim G" + std::to_string(grid), [job] { return job; }});
  }
}

// A scene large enough to be set up on all threads (the points' shift beside the
// hierarchy's build), with a few points, the last one cutting faces.
TEST(CulledDrawing, ALargeSceneSetUpOnAllThreadsGivesThePlainDrawings) {
  SunmapJob job;
  job.scene = synthetic_town({.boxes = 3400, .block = 20, .point_spacing = 250});
  job.grid = 30;
  job.scene.PZ.back() = 4;
  ASSERT_GE(job.scene.faces.size() / 3, std::size_t{1} << 15);
  const int threads = omp_get_max_threads();
  omp_set_num_threads(std::max(threads, 4));
  SunmapJob a = job, b = job;
  const SunmapResult culled = sunmap_proj(a, {SkyProjection::Equivalent, true});
  const SunmapResult plain = sunmap_proj_all_triangles(b, {SkyProjection::Equivalent, true});
  omp_set_num_threads(threads);
  EXPECT_EQ(a.scene.PX, b.scene.PX);
  expect_factors(culled.factors, plain.factors, SkyProjection::Equivalent, "large scene");
  EXPECT_EQ(culled.grid, plain.grid);
  EXPECT_LT(*std::min_element(plain.factors.begin(), plain.factors.end()), 100);
}

}  // namespace
}  // namespace gn::tools
