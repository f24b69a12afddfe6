#include "tools/common/geometry.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <type_traits>

#include "tools/common/hidden_points.hpp"

namespace gn::tools {
namespace {

struct RandomScene {
  std::vector<std::int32_t> faces;
  std::vector<double> X, Y, Z;
  std::vector<Triangle> tris;
  std::vector<double> px, py, pz;
};

// Small upright and lying triangles over a 20 m square, points among them.
RandomScene random_scene(unsigned seed, int nf, int np, bool level_points) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(0, 20), off(-2, 2), h(0, 6);
  RandomScene s;
  for (int f = 0; f < nf; ++f) {
    const double cx = pos(rng), cy = pos(rng);
    for (int m = 0; m < 3; ++m) {
      s.X.push_back(cx + off(rng));
      s.Y.push_back(cy + off(rng));
      s.Z.push_back(h(rng));
      s.faces.push_back(3 * f + m + 1);
    }
    s.tris.push_back({{{s.X[3 * f], s.Y[3 * f], s.Z[3 * f]},
                       {s.X[3 * f + 1], s.Y[3 * f + 1], s.Z[3 * f + 1]},
                       {s.X[3 * f + 2], s.Y[3 * f + 2], s.Z[3 * f + 2]}}});
  }
  for (int p = 0; p < np; ++p) {
    s.px.push_back(pos(rng));
    s.py.push_back(pos(rng));
    s.pz.push_back(level_points ? 0 : h(rng) / 3);
  }
  return s;
}

// The images in z = 0 of the scene's free points along u.
void free_images(const RandomScene& s, const Vec3& u, std::vector<double>& qx,
                 std::vector<double>& qy) {
  qx.resize(s.px.size());
  qy.resize(s.px.size());
  for (std::size_t p = 0; p < qx.size(); ++p) {
    qx[p] = plane_x(s.px[p], s.pz[p], u);
    qy[p] = plane_y(s.py[p], s.pz[p], u);
  }
}

// The plain search: every triangle in order against every point not yet hidden.
std::vector<std::int32_t> brute_hidden(const std::vector<Triangle>& tris, const PlanePoints& pts,
                                       const Vec3& u) {
  std::vector<std::int32_t> first(pts.qx.size(), 0);
  for (std::size_t k = 0; k < tris.size(); ++k) {
    double qx[3], qy[3];
    for (int m = 0; m < 3; ++m) {
      qx[m] = tris[k].v[m].x - (tris[k].v[m].z / u.z) * u.x;
      qy[m] = tris[k].v[m].y - (tris[k].v[m].z / u.z) * u.y;
    }
    const double D = (qy[2] - qy[0]) * (qx[1] - qx[0]) - (qy[1] - qy[0]) * (qx[2] - qx[0]);
    if (std::abs(D) < 1e-6) continue;
    const double ztop = std::max({tris[k].v[0].z, tris[k].v[1].z, tris[k].v[2].z});
    for (std::size_t p = 0; p < first.size(); ++p) {
      if (first[p]) continue;
      if (!pts.z.empty() && !(pts.z[p] < ztop)) continue;
      const double dx = pts.qx[p] - qx[0], dy = pts.qy[p] - qy[0];
      const double s = (dx * (qy[2] - qy[0]) - dy * (qx[2] - qx[0])) / D;
      const double t = ((qx[1] - qx[0]) * dy - dx * (qy[1] - qy[0])) / D;
      if (s < 0 || s > 1 || t < 0 || t > 1 || s + t > 1) continue;
      if (!pts.z.empty() &&
          (1 - s - t) * tris[k].v[0].z + s * tris[k].v[1].z + t * tris[k].v[2].z < pts.z[p])
        continue;
      first[p] = static_cast<std::int32_t>(k + 1);
    }
  }
  return first;
}

std::vector<bool> hidden_flags(const std::vector<std::int32_t>& first) {
  std::vector<bool> flags(first.size());
  for (std::size_t p = 0; p < first.size(); ++p) flags[p] = first[p] != 0;
  return flags;
}

// A ray-casting search on the points taken a few at a time, few enough for the rays to be cast
// (down our own hierarchy, or Embree's for a RayScene). It tells which points are hidden (by
// some triangle, not always the first) and the largest first hider; marking the points tells
// the same hidden points.
template <class Scene>
std::vector<bool> cast_hidden(const Scene& scene, const PlanePoints& pts, const Vec3& u,
                              std::int32_t& last) {
  constexpr std::size_t ratio = std::is_same_v<Scene, RayScene> ? HiddenPointSearch::kTraceRatio
                                                                : HiddenPointSearch::kCastRatio;
  const std::size_t n = pts.qx.size();
  const std::size_t chunk = std::max<std::size_t>(1, scene.triangles().size() / (2 * ratio));
  std::vector<std::int32_t> first(n), marked(n);
  HiddenPointSearch search;
  last = 0;
  for (std::size_t i = 0; i < n; i += chunk) {
    const std::size_t m = std::min(chunk, n - i);
    PlanePoints part = pts;
    part.qx = pts.qx.subspan(i, m);
    part.qy = pts.qy.subspan(i, m);
    if (!pts.z.empty()) part.z = pts.z.subspan(i, m);
    last = std::max(last, search.run(scene, part, u, std::span(first).subspan(i, m)));
    search.mark(scene, part, u, std::span(marked).subspan(i, m));
  }
  EXPECT_EQ(hidden_flags(marked), hidden_flags(first));
  return hidden_flags(first);
}

TEST(HiddenPoints, BinnedSearchFindsTheSameFirstTriangleAsThePlainOne) {
  for (unsigned seed : {1u, 2u, 3u}) {
    for (bool free_points : {true, false}) {
      const RandomScene s = random_scene(seed, 300, 500, false);
      HiddenPointSearch search;
      std::vector<std::int32_t> first(s.px.size());
      for (const Vec3& u : {Vec3{0, 0, 1}, Vec3{0.6, 0, 0.8}, Vec3{-0.3, 0.9, std::sqrt(0.1)},
                            Vec3{0.70, -0.70, std::sqrt(0.02)}}) {
        std::vector<double> qx(s.px.size()), qy(s.px.size());
        for (std::size_t p = 0; p < qx.size(); ++p) {
          qx[p] = free_points ? plane_x(s.px[p], s.pz[p], u) : s.px[p];
          qy[p] = free_points ? plane_y(s.py[p], s.pz[p], u) : s.py[p];
        }
        PlanePoints pts{
            qx,   qy,  free_points ? std::span<const double>(s.pz) : std::span<const double>(),
            -1e9, 1e9, -1e9,
            1e9};
        const auto want = brute_hidden(s.tris, pts, u);
        const std::int32_t last = search.run(s.tris, pts, u, first);
        EXPECT_EQ(first, want) << seed << " " << u.x;
        EXPECT_EQ(last, *std::max_element(want.begin(), want.end()));
        std::int32_t cast_last = 0;
        EXPECT_EQ(cast_hidden(TriangleHierarchy(s.tris), pts, u, cast_last), hidden_flags(want));
        EXPECT_EQ(cast_last, last);
        EXPECT_EQ(cast_hidden(RayScene(s.tris), pts, u, cast_last), hidden_flags(want));
        EXPECT_EQ(cast_last, last);
        EXPECT_GT(std::count(want.begin(), want.end(), 0), 0);
        EXPECT_LT(std::count(want.begin(), want.end(), 0), std::ptrdiff_t(want.size()));
      }
    }
  }
}

// One search over scenes of several sizes in turn, its tables kept from scene to scene: a small
// scene after a large one sees only its own images, and a last group of points narrower than the
// lanes tested side by side (301 points) keeps its verdicts.
TEST(HiddenPoints, OneSearchOverScenesOfEverySizeKeepsEachScenesFirstTriangles) {
  HiddenPointSearch search;
  unsigned seed = 20;
  for (const int faces : {600, 40, 0, 600, 5}) {
    const RandomScene s = random_scene(++seed, faces, 301, false);
    for (const Vec3& u : {Vec3{0.6, 0, 0.8}, Vec3{0, 0, 1}}) {
      std::vector<double> qx, qy;
      free_images(s, u, qx, qy);
      const PlanePoints pts{qx, qy, s.pz, -1e9, 1e9, -1e9, 1e9};
      const auto want = brute_hidden(s.tris, pts, u);
      std::vector<std::int32_t> first(qx.size(), -1);
      EXPECT_EQ(search.run(s.tris, pts, u, first), *std::max_element(want.begin(), want.end()))
          << faces << " " << u.x;
      EXPECT_EQ(first, want) << faces << " " << u.x;
      if (faces >= 40) {
        EXPECT_GT(std::count_if(want.begin(), want.end(), [](std::int32_t f) { return f != 0; }),
                  0);
      }
    }
  }
}

// The hiders of a small scene spread through a table of far-away fillers, n triangles in all.
std::vector<Triangle> spread_scene(const RandomScene& s, std::size_t n) {
  std::vector<Triangle> tris(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double x = 1000 + 1e-3 * static_cast<double>(k);
    tris[k] = {{{x, 0, 1}, {x + 1, 0, 1}, {x, 1, 2}}};
  }
  for (std::size_t i = 0; i < s.tris.size(); ++i) tris[i * (n / s.tris.size())] = s.tris[i];
  return tris;
}

// The search over `tris` for the points of `s` along u gives the brute force's first hiders,
// and some of them lie at most `split` and some past it.
void expect_first_hiders_across(const std::vector<Triangle>& tris, const RandomScene& s,
                                const Vec3& u, std::int32_t split) {
  std::vector<double> qx, qy;
  free_images(s, u, qx, qy);
  const PlanePoints pts{qx, qy, s.pz, -1e9, 1e9, -1e9, 1e9};
  const auto want = brute_hidden(tris, pts, u);
  HiddenPointSearch search;
  std::vector<std::int32_t> first(qx.size());
  EXPECT_EQ(search.run(tris, pts, u, first), *std::max_element(want.begin(), want.end()));
  EXPECT_EQ(first, want);
  EXPECT_GT(*std::max_element(want.begin(), want.end()), split);
  EXPECT_TRUE(std::any_of(want.begin(), want.end(),
                          [split](std::int32_t f) { return f > 0 && f <= split; }));
}

// A scene binned in several blocks: the triangles that hide points are spread through a table
// of far-away fillers, so first hiders lie in different blocks and points hidden in one block
// meet more hiders in later ones.
TEST(HiddenPoints, BlocksOfABigSceneKeepTheFirstTriangle) {
  const RandomScene s = random_scene(4, 300, 400, false);
  const std::vector<Triangle> tris = spread_scene(s, 5 * HiddenPointSearch::kBlock / 2);
  expect_first_hiders_across(tris, s, {0.6, 0, 0.8},
                             static_cast<std::int32_t>(HiddenPointSearch::kBlock));
}

// More than 65536 images in one block (small triangles among the points, then the hiders): the
// cells' entries are then wider, and the first hiders, past 65536, are still found.
TEST(HiddenPoints, BlockOfManyImagesKeepsTheFirstTriangle) {
  const RandomScene s = random_scene(8, 300, 400, false);
  const std::size_t n = 70000;
  std::vector<Triangle> tris(n);
  for (std::size_t k = 0; k < n - s.tris.size(); ++k) {
    const double x = 20.0 * static_cast<double>(k % 263) / 263,
                 y = 20.0 * static_cast<double>(k % 269) / 269;
    tris[k] = {{{x, y, 1}, {x + 0.01, y, 1}, {x, y + 0.01, 1}}};
  }
  std::copy(s.tris.begin(), s.tris.end(), tris.end() - static_cast<std::ptrdiff_t>(s.tris.size()));
  expect_first_hiders_across(tris, s, {0.36, -0.48, 0.8}, 65536);
}

// A ray scene large enough to be made on all threads, with triangles not finite among the
// hiders: its verdicts and largest first hider are the binned search's.
TEST(HiddenPoints, LargeRaySceneMadeOnAllThreadsKeepsTheVerdicts) {
  const RandomScene s = random_scene(6, 300, 400, false);
  std::vector<Triangle> tris = spread_scene(s, RayScene::kParallelTriangles + 1000);
  const std::size_t step = tris.size() / s.tris.size();
  tris[5 * step].v[2].y = NAN;
  tris[77 * step + 1].v[0].z = -INFINITY;
  const Vec3 u{-0.36, 0.48, 0.8};
  std::vector<double> qx, qy;
  free_images(s, u, qx, qy);
  const PlanePoints pts{qx, qy, s.pz, -1e9, 1e9, -1e9, 1e9};
  std::vector<std::int32_t> want(qx.size());
  HiddenPointSearch search;
  const std::int32_t last = search.run(tris, pts, u, want);
  std::int32_t cast_last = 0;
  EXPECT_EQ(cast_hidden(RayScene(tris, 0, RayScene::Hierarchy::WhenNeeded), pts, u, cast_last),
            hidden_flags(want));
  EXPECT_EQ(cast_last, last);
  EXPECT_GT(last, static_cast<std::int32_t>(100 * step));
}

// A ray scene made in the background while its caller goes on: rays cast from several threads
// as soon as it is asked for wait for it and keep the verdicts; a scene dropped while it is
// still being made waits for it too.
TEST(HiddenPoints, RaySceneMadeInTheBackgroundKeepsTheVerdicts) {
  const RandomScene s = random_scene(8, 300, 400, false);
  const std::vector<Triangle> tris = spread_scene(s, 50000);
  const Vec3 u{0.6, 0.2, std::sqrt(0.6)};
  std::vector<double> qx, qy;
  free_images(s, u, qx, qy);
  const PlanePoints pts{qx, qy, s.pz, -1e9, 1e9, -1e9, 1e9};
  const auto want = hidden_flags(brute_hidden(tris, pts, u));
  {
    RayScene dropped(tris, 0, RayScene::Hierarchy::WhenNeeded, RayScene::Build::Quick);
    dropped.build_in_background();
  }
  RayScene scene(tris, 0, RayScene::Hierarchy::WhenNeeded, RayScene::Build::Quick);
  scene.build_in_background();
  std::vector<std::vector<bool>> got(4);
  std::vector<std::thread> casts;
  for (auto& g : got)
    casts.emplace_back([&] {
      std::int32_t last = 0;
      g = cast_hidden(scene, pts, u, last);
    });
  for (std::thread& t : casts) t.join();
  for (const auto& g : got) EXPECT_EQ(g, want);
  EXPECT_GT(std::count(want.begin(), want.end(), true), 0);
  EXPECT_GT(std::count(want.begin(), want.end(), false), 0);
}

// Boxes of a street block (walls and roofs, as a town is made) and, for each direction, map
// points exactly on the images of the corners and on the images of the edges: the cases
// where a rounding margin too small, or a box too tight, would change a verdict. Both searches
// (binned and cast), the cast one down our own hierarchy and through Embree's ray scene.
TEST(HiddenPoints, BothSearchesAgreeWithThePlainOneOnImagesOfEdgesAndCorners) {
  // The street block at the origin, and far from it, where single-precision rays stray most.
  for (const double off : {0.0, 3e4}) {
    std::vector<Triangle> tris;
    const auto box = [&](double x0, double y0, double x1, double y1, double h) {
      x0 += off;
      x1 += off;
      y0 -= off;
      y1 -= off;
      const Vec3 b[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
      for (int c = 0; c < 4; ++c) {
        const Vec3 a = b[c], n = b[(c + 1) % 4], at{a.x, a.y, h}, nt{n.x, n.y, h};
        tris.push_back({{a, n, nt}});
        tris.push_back({{a, nt, at}});
      }
      const Vec3 t0{x0, y0, h}, t1{x1, y0, h}, t2{x1, y1, h}, t3{x0, y1, h};
      tris.push_back({{t0, t1, t2}});
      tris.push_back({{t0, t2, t3}});
    };
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) box(10.0 * i, 10.0 * j, 10.0 * i + 6, 10.0 * j + 4.5, 3 + i + j);
    const TriangleHierarchy scene(tris);
    const RayScene traced(tris);
    struct Case {
      const char* what;
      Vec3 u;
    };
    const double r = std::sqrt(0.5), e = 1e-7;
    const Case cases[] = {
        {"zenith", {0, 0, 1}},
        {"near the zenith", {e, 0, std::sqrt(1 - e * e)}},
        {"near the zenith, off the axes", {e, e, std::sqrt(1 - 2 * e * e)}},
        {"along x at 45 degrees up", {r, 0, r}},
        {"along -y at 45 degrees up", {0, -r, r}},
        {"azimuth 45 degrees", {0.5, 0.5, r}},
        {"azimuth 45 degrees, low", {0.7, 0.7, std::sqrt(0.02)}},
        {"along -x, grazing", {-std::sqrt(1 - 1e-4), 0, 1e-2}},
        {"along y, at the steepest traced slope", {0, std::sqrt(1 - 1e-8), 1e-4}},
        {"along x, steeper than the traced slopes", {std::sqrt(1 - 1e-10), 0, 1e-5}},
        {"oblique", {-0.36, 0.48, 0.8}},
    };
    for (const Case& c : cases) {
      // Ground points of a grid through the boxes' sides, the images of every vertex and of
      // points along every edge (ends, middle, thirds).
      std::vector<double> qx, qy;
      for (double x = -5; x <= 35; x += 1.5)
        for (double y = -5; y <= 35; y += 1.5) {
          qx.push_back(x + off);
          qy.push_back(y - off);
        }
      for (const Triangle& t : tris)
        for (int m = 0; m < 3; ++m) {
          const Vec3& a = t.v[m];
          const Vec3& b = t.v[(m + 1) % 3];
          for (double f : {0.0, 1.0 / 3, 0.5, 2.0 / 3}) {
            const Vec3 q{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
            qx.push_back(plane_x(q.x, q.z, c.u));
            qy.push_back(plane_y(q.y, q.z, c.u));
          }
        }
      for (bool free_points : {true, false}) {
        const std::vector<double> z(free_points ? qx.size() : 0, 0.0);
        const PlanePoints pts{qx, qy, z, -1e12, 1e12, -1e12, 1e12};
        const auto want = brute_hidden(tris, pts, c.u);
        std::vector<std::int32_t> first(qx.size());
        HiddenPointSearch search;
        const std::int32_t last = search.run(tris, pts, c.u, first);
        EXPECT_EQ(first, want) << c.what;
        EXPECT_EQ(last, *std::max_element(want.begin(), want.end())) << c.what;
        std::int32_t cast_last = 0;
        EXPECT_EQ(cast_hidden(scene, pts, c.u, cast_last), hidden_flags(want)) << c.what;
        EXPECT_EQ(cast_last, last) << c.what;
        EXPECT_EQ(cast_hidden(traced, pts, c.u, cast_last), hidden_flags(want)) << c.what << off;
        EXPECT_EQ(cast_last, last) << c.what << off;
        EXPECT_GT(std::count(want.begin(), want.end(), 0), 0) << c.what;
        EXPECT_LT(std::count(want.begin(), want.end(), 0), std::ptrdiff_t(want.size())) << c.what;
      }
    }
  }
}

// Triangles with a vertex not finite are left out of Embree's scene, and a scene beyond the
// reach of Embree's boxes is left to our own hierarchy (built with the scene or on its first
// ray): the verdicts stay the binned search's.
TEST(HiddenPoints, RaySceneKeepsTheVerdictsOfTrianglesNotFiniteAndOfFarScenes) {
  for (const double off : {0.0, 1e16}) {
    RandomScene s = random_scene(5, 300, 400, false);
    for (Triangle& t : s.tris)
      for (Vec3& v : t.v) v.x += off;
    for (double& x : s.px) x += off;
    s.tris[7].v[1].z = NAN;
    s.tris[100].v[0].x = INFINITY;
    const Vec3 u{0.6, 0, 0.8};
    std::vector<double> qx, qy;
    free_images(s, u, qx, qy);
    const PlanePoints pts{qx, qy, s.pz, -1e300, 1e300, -1e300, 1e300};
    std::vector<std::int32_t> want(qx.size());
    HiddenPointSearch search;
    const std::int32_t last = search.run(s.tris, pts, u, want);
    for (const auto when : {RayScene::Hierarchy::Now, RayScene::Hierarchy::WhenNeeded}) {
      std::int32_t cast_last = 0;
      const RayScene scene(s.tris, 0, when);
      EXPECT_EQ(cast_hidden(scene, pts, u, cast_last), hidden_flags(want)) << off;
      EXPECT_EQ(cast_last, last) << off;
    }
    EXPECT_GT(last, 0) << off;
  }
}

// One cast over many points meets triangles whose numbers share the low bits: each point is
// hidden by the triangle above it and by no other, and the point beside each is lit.
TEST(HiddenPoints, OneCastOverManyTrianglesNamesTheHiderOfEachPoint) {
  constexpr int n = 700;
  std::vector<Triangle> tris;
  std::vector<double> qx, qy, pz;
  std::vector<std::int32_t> want;
  for (int i = 0; i < n; ++i) {
    const double x = 10.0 * i, h = 1 + i % 5;
    tris.push_back({{{x - 1, -1, h}, {x + 2, -1, h + 0.5}, {x - 1, 2, h}}});
    for (const double dx : {0.0, 4.0}) {
      qx.push_back(x + dx);
      qy.push_back(0);
      pz.push_back(0);
      want.push_back(dx == 0 ? i + 1 : 0);
    }
  }
  for (const Vec3 u : {Vec3{0, 0, 1}, Vec3{0.6, 0, 0.8}}) {
    std::vector<double> ix(qx.size()), iy(qy.size());
    for (std::size_t r = 0; r < qx.size(); ++r) {
      ix[r] = plane_x(qx[r], pz[r], u);
      iy[r] = plane_y(qy[r], pz[r], u);
    }
    // Upright in the image: the points sit under the triangles' images, not beside them.
    std::vector<Triangle> moved = tris;
    for (Triangle& t : moved)
      for (Vec3& v : t.v) v.x += v.z * u.x / u.z;
    const RayScene scene(moved);
    ASSERT_TRUE(scene.traces(u));
    std::vector<std::int32_t> hit(qx.size(), -1);
    ASSERT_TRUE(scene.occluded(ix.data(), iy.data(), pz.data(), qx.size(), u, hit.data()));
    EXPECT_EQ(hit, want) << u.x;
  }
}

// A wall 1000 km out seen almost edge-on, low: its image is so thin that the rounded test
// passes a point whose exact barycentric sum is 1.74, far past the third edge (inside the
// parallelogram the first vertex spans). Every search gives the plain loop's verdict.
TEST(HiddenPoints, ThinImagesHidePointsPastTheirThirdEdgeInEverySearch) {
  const double o = 1e6;
  std::vector<Triangle> tris{{{{o, o, 0}, {o + 100, o, 0}, {o + 100, o, 300}}}};
  for (int k = 0; k < 8; ++k)  // far away: enough triangles per point for the rays to be cast
    tris.push_back({{{o - 5000, o + k, 0}, {o - 4999, o + k, 0}, {o - 5000, o + k, 1}}});
  const Vec3 u{-0.9999448842647104, 3.999193669953838e-13, 0.010498972941909457};
  const std::vector<double> qx{1023412.6661510458}, qy{999999.9999999907};
  const PlanePoints pts{qx, qy, {}, -1e300, 1e300, -1e300, 1e300};
  const auto want = brute_hidden(tris, pts, u);
  ASSERT_EQ(want, std::vector<std::int32_t>{1});
  std::int32_t last = 0;
  EXPECT_EQ(cast_hidden(TriangleHierarchy(tris), pts, u, last), hidden_flags(want));
  EXPECT_EQ(last, 1);
  EXPECT_EQ(cast_hidden(RayScene(tris), pts, u, last), hidden_flags(want));
  EXPECT_EQ(last, 1);
}

// Walls of three triangles each with one box (two halves and a copy of one, as clipping leaves
// them), neighbours in the table, one triangle not finite amid a wall: Embree takes runs of such
// triangles as one primitive, and every triangle of a run, the later ones too, gives its
// verdict.
TEST(HiddenPoints, RunsOfTrianglesWithOneBoxKeepEveryVerdict) {
  std::vector<Triangle> tris;
  for (int i = 0; i < 6; ++i) {
    const double x = 10.0 * i;
    const Vec3 a{x, 0, 0}, b{x, 4, 0}, c{x, 4, 3}, d{x, 0, 3};
    tris.push_back({{a, b, c}});
    tris.push_back({{a, c, d}});
    tris.push_back({{a, c, d}});
  }
  tris[7].v[1].z = NAN;  // the third wall's second half hides nothing; its copy does
  const Vec3 u{0.6, 0, 0.8};
  std::vector<double> qx, qy;
  for (double x = -5; x <= 55; x += 0.37)
    for (double y = -1; y <= 5; y += 0.37) {
      qx.push_back(x);
      qy.push_back(y);
    }
  const PlanePoints pts{qx, qy, {}, -1e9, 1e9, -1e9, 1e9};
  // The binned search (the plain loop leaves the triangle not finite out as it does).
  std::vector<std::int32_t> want(qx.size());
  HiddenPointSearch search;
  EXPECT_EQ(search.run(tris, pts, u, want), 17);
  std::vector<Triangle> finite = tris;
  finite[7] = {{{1e6, 0, 0}, {1e6, 1, 0}, {1e6, 0, 1}}};
  EXPECT_EQ(want, brute_hidden(finite, pts, u));
  std::int32_t last = 0;
  EXPECT_EQ(cast_hidden(RayScene(tris), pts, u, last), hidden_flags(want));
  EXPECT_EQ(last, 17);
  EXPECT_GT(std::count(want.begin(), want.end(), 9), 0);  // the copy after the one not finite
}

// Points crowded into a few cells of the binned search's grid (several groups of points tested
// side by side in one cell, the last one short), repeated points among them, and points spread
// out: each keeps its own first hider, whatever the others of its group meet.
TEST(HiddenPoints, CrowdedAndRepeatedPointsKeepTheirFirstTriangles) {
  RandomScene s = random_scene(8, 300, 200, false);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> near(-0.3, 0.3);
  for (const double cx : {7.0, 13.0})
    for (int p = 0; p < 150; ++p) {
      s.px.push_back(cx + near(rng));
      s.py.push_back(10 + near(rng));
      s.pz.push_back(std::abs(near(rng)));
    }
  for (std::size_t p = 0; p < 60; p += 3) {  // the same point again, further down the table
    s.px.push_back(s.px[200 + p]);
    s.py.push_back(s.py[200 + p]);
    s.pz.push_back(s.pz[200 + p]);
  }
  HiddenPointSearch search;
  for (bool free_points : {true, false})
    for (const Vec3& u : {Vec3{0, 0, 1}, Vec3{0.6, 0, 0.8}, Vec3{0.70, -0.70, std::sqrt(0.02)}}) {
      std::vector<double> qx(s.px), qy(s.py);
      if (free_points) free_images(s, u, qx, qy);
      const PlanePoints pts{
          qx,   qy,  free_points ? std::span<const double>(s.pz) : std::span<const double>(),
          -1e9, 1e9, -1e9,
          1e9};
      const auto want = brute_hidden(s.tris, pts, u);
      std::vector<std::int32_t> first(qx.size());
      EXPECT_EQ(search.run(s.tris, pts, u, first), *std::max_element(want.begin(), want.end()));
      EXPECT_EQ(first, want) << free_points << " " << u.x;
      // The points of a crowd meet several first hiders.
      const std::set<std::int32_t> crowd(want.begin() + 200, want.begin() + 500);
      EXPECT_GT(crowd.size(), 3u);
    }
}

// The last triangle in table order that hides each point (0: none): a hider that is mostly not
// the first.
std::vector<std::int32_t> last_hiders(const std::vector<Triangle>& tris, const PlanePoints& pts,
                                      const Vec3& u) {
  const std::vector<Triangle> reversed(tris.rbegin(), tris.rend());
  std::vector<std::int32_t> last = brute_hidden(reversed, pts, u);
  for (std::int32_t& k : last)
    if (k != 0) k = static_cast<std::int32_t>(tris.size()) + 1 - k;
  return last;
}

// Every number in `found` is a triangle that hides its point, where `want` (the first hiders)
// has one, and 0 where it has none.
void expect_hiders(const std::vector<Triangle>& tris, const PlanePoints& pts, const Vec3& u,
                   const std::vector<std::int32_t>& found, const std::vector<std::int32_t>& want,
                   const std::string& where) {
  ASSERT_EQ(hidden_flags(found), hidden_flags(want)) << where;
  for (std::size_t p = 0; p < found.size(); ++p) {
    if (found[p] == 0) continue;
    TriangleImage im;
    ASSERT_TRUE(im.make(tris[static_cast<std::size_t>(found[p] - 1)], u)) << where << " " << p;
    EXPECT_TRUE(im.hides(pts.qx[p], pts.qy[p], !pts.z.empty(), pts.z.empty() ? 0 : pts.z[p]))
        << where << " " << p;
  }
}

// Hints right, wrong, out of the table or hiders that are not the first: both searches that
// take them keep every verdict, and the binned one the largest first hider. A hint that is not
// a point's first hider must be searched below for the largest first hider to come out.
TEST(HiddenPoints, HintsOfEveryKindKeepTheVerdictsAndTheLargestFirstHider) {
  for (const bool big : {false, true}) {
    const RandomScene s = random_scene(big ? 12 : 11, 300, 400, false);
    // The big scene is binned in blocks, its hiders spread through them.
    const std::vector<Triangle> tris =
        big ? spread_scene(s, 5 * HiddenPointSearch::kBlock / 2) : s.tris;
    const RayScene scene(tris, 0, RayScene::Hierarchy::WhenNeeded);
    const Vec3 u{0.6, 0, 0.8}, before{0.62, 0.05, std::sqrt(1 - 0.62 * 0.62 - 0.05 * 0.05)};
    std::vector<double> qx, qy, bx, by;
    free_images(s, u, qx, qy);
    free_images(s, before, bx, by);
    const PlanePoints pts{qx, qy, s.pz, -1e9, 1e9, -1e9, 1e9};
    const auto want = brute_hidden(tris, pts, u);
    const std::int32_t largest = *std::max_element(want.begin(), want.end());
    const auto n = static_cast<std::int32_t>(tris.size());
    std::vector<std::int32_t> wrong(qx.size());
    for (std::size_t p = 0; p < wrong.size(); ++p)
      wrong[p] = std::array<std::int32_t, 4>{-3, n + 7, 1, n}[p % 4];
    const std::vector<std::pair<const char*, std::vector<std::int32_t>>> cases{
        {"first hiders toward a neighbour",
         brute_hidden(tris, {bx, by, s.pz, -1e9, 1e9, -1e9, 1e9}, before)},
        {"first hiders", want},
        {"last hiders", last_hiders(tris, pts, u)},
        {"wrong", wrong},
        {"none", std::vector<std::int32_t>(qx.size(), 0)}};
    HiddenPointSearch search;
    for (const auto& [name, hints] : cases) {
      const std::string where = std::string(name) + (big ? " (blocks)" : "");
      std::vector<std::int32_t> first(qx.size(), -1);
      EXPECT_EQ(search.run(tris, pts, u, first, hints), largest) << where;
      expect_hiders(tris, pts, u, first, want, where);
      std::vector<std::int32_t> hidden = hints;
      ASSERT_TRUE(search.occluded(scene, pts, u, scene.thin(u), hidden)) << where;
      expect_hiders(tris, pts, u, hidden, want, where + ", rays");
    }
    EXPECT_GT(largest, big ? static_cast<std::int32_t>(HiddenPointSearch::kBlock) : 0);
  }
}

TEST(HiddenPoints, BoxOfThePointsRejectsTrianglesOutsideIt) {
  const std::vector<Triangle> tris{{{{-1, -1, 1}, {1, -1, 1}, {0, 1, 1}}}};
  const std::vector<double> qx{0}, qy{0}, z{0};
  std::vector<std::int32_t> first(1);
  HiddenPointSearch search;
  EXPECT_EQ(search.run(tris, {qx, qy, z, -0.5, 0.5, -0.5, 0.5}, {0, 0, 1}, first), 1);
  EXPECT_EQ(search.run(tris, {qx, qy, z, 2, 3, -0.5, 0.5}, {0, 0, 1}, first), 0);
  // A free point at the triangle's top height is not below it.
  const std::vector<double> ztop{1};
  EXPECT_EQ(search.run(tris, {qx, qy, ztop, -1, 1, -1, 1}, {0, 0, 1}, first), 0);
}

TEST(ShiftPoints, MovesPointsOnAnEdgeLineOnceToTheLeft) {
  // One face (0,0) (10,0) (0,10); the edge 1->2 runs along y = 0 and its line goes on.
  const std::vector<std::int32_t> faces{1, 2, 3};
  const std::vector<double> X{0, 10, 0}, Y{0, 0, 10};
  std::vector<double> px{5, 50, 0, 3, 3}, py{0, 0.5e-4, 0, 3, 7};
  shift_points_off_edges(faces, X, Y, px, py);
  EXPECT_EQ(px[0], 5);
  EXPECT_DOUBLE_EQ(py[0], 1e-4);    // on the segment: moved left of (1,0)
  EXPECT_DOUBLE_EQ(py[1], 1.5e-4);  // beyond the segment, still on the line
  EXPECT_DOUBLE_EQ(py[2], 1e-4);    // a vertex: the first edge moves it, once
  EXPECT_EQ(px[2], 0);
  EXPECT_EQ(px[3], 3);                               // inside, far from every line
  EXPECT_DOUBLE_EQ(px[4], 3 - 1e-4 / std::sqrt(2));  // on the hypotenuse 2->3
}

// The plain shift: every edge in face order against every point not yet moved. Returns which
// points moved.
std::vector<bool> plain_shift(const std::vector<std::int32_t>& faces, const std::vector<double>& X,
                              const std::vector<double>& Y, std::vector<double>& px,
                              std::vector<double>& py) {
  std::vector<bool> moved(px.size());
  for (std::size_t e = 0; e < faces.size(); ++e) {
    const std::size_t f = e / 3, m = e % 3;
    const std::size_t a = faces[3 * f + m] - 1, b = faces[3 * f + (m + 1) % 3] - 1;
    const double L = std::hypot(X[b] - X[a], Y[b] - Y[a]);
    if (L < 1e-4) continue;
    const double nx = -(Y[b] - Y[a]) / L, ny = (X[b] - X[a]) / L;
    const double c = -(nx * X[a] + ny * Y[a]);
    for (std::size_t p = 0; p < px.size(); ++p)
      if (!moved[p] && std::abs(nx * px[p] + ny * py[p] + c) < 1e-4) {
        moved[p] = true;
        px[p] += 1e-4 * nx;
        py[p] += 1e-4 * ny;
      }
  }
  return moved;
}

TEST(ShiftPoints, BinnedShiftEqualsThePlainLoop) {
  RandomScene s = random_scene(7, 200, 2000, true);
  // Put some points on edge lines, far from the edges themselves too.
  for (int i = 0; i < 200; ++i) {
    const int f = i % 200, m = i % 3;
    const std::size_t a = 3 * f + m, b = 3 * f + (m + 1) % 3;
    const double t = -1.5 + 0.02 * i;
    s.px[i] = s.X[a] + t * (s.X[b] - s.X[a]);
    s.py[i] = s.Y[a] + t * (s.Y[b] - s.Y[a]);
  }
  std::vector<double> wx = s.px, wy = s.py;
  const std::vector<bool> moved = plain_shift(s.faces, s.X, s.Y, wx, wy);
  shift_points_off_edges(s.faces, s.X, s.Y, s.px, s.py);
  EXPECT_GE(std::count(moved.begin(), moved.end(), true), 200);
  EXPECT_EQ(s.px, wx);
  EXPECT_EQ(s.py, wy);
}

// Plan edges met again and again: the bottom and top edges of upright walls and the edges of
// roofs over them, in both directions, beside edges one unit of the last place away from them,
// with points on all their lines.
TEST(ShiftPoints, RepeatedPlanEdgesShiftAsInThePlainLoop) {
  std::vector<std::int32_t> faces;
  std::vector<double> X, Y, px, py;
  const auto vertex = [&](double x, double y) {
    X.push_back(x);
    Y.push_back(y);
    return static_cast<std::int32_t>(X.size());
  };
  for (int b = 0; b < 400; ++b) {
    const double x0 = 7.0 * (b % 20), y0 = 9.0 * (b / 20), x1 = x0 + 4.3, y1 = y0 + 5.1;
    // The second box's corner one unit of the last place off: lines that differ in the last bit.
    const double xn = b % 2 == 0 ? x1 : std::nextafter(x1, 1e9);
    const double xs[4] = {x0, xn, xn, x0}, ys[4] = {y0, y0, y1, y1};
    std::int32_t lo[4], hi[4];
    for (int c = 0; c < 4; ++c) lo[c] = vertex(xs[c], ys[c]);
    for (int c = 0; c < 4; ++c) hi[c] = vertex(xs[c], ys[c]);
    for (int c = 0; c < 4; ++c) {
      const std::int32_t a = lo[c], n = lo[(c + 1) % 4], at = hi[c], nt = hi[(c + 1) % 4];
      faces.insert(faces.end(), {a, n, nt, a, nt, at});
    }
    faces.insert(faces.end(), {hi[0], hi[1], hi[2], hi[0], hi[2], hi[3]});
    faces.insert(faces.end(), {hi[2], hi[1], hi[0]});  // the roof's edges the other way round
    for (int c = 0; c < 4; ++c) {
      const double t = 0.25 * (c + 1);
      px.push_back(xs[c] + t * (xs[(c + 1) % 4] - xs[c]));
      py.push_back(ys[c] + t * (ys[(c + 1) % 4] - ys[c]));
      px.push_back(xs[c] + 3 * (xs[(c + 1) % 4] - xs[c]));  // on the line, beyond the edge
      py.push_back(ys[c] + 3 * (ys[(c + 1) % 4] - ys[c]));
    }
    px.push_back(x0 + 1.3);
    py.push_back(y0 + 1.3 * (y1 - y0) / (xn - x0));  // on the roof's diagonal
  }
  std::vector<double> wx = px, wy = py;
  const std::vector<bool> moved = plain_shift(faces, X, Y, wx, wy);
  shift_points_off_edges(faces, X, Y, px, py);
  EXPECT_EQ(px, wx);
  EXPECT_EQ(py, wy);
  EXPECT_EQ(std::count(moved.begin(), moved.end(), true), std::ptrdiff_t(moved.size()));
}

// A town of boxes with whole-number corners whose sides run along dir(b) and across it
// (walls as upright pairs of triangles, a roof of two), a point inside each box and, for
// every `every`-th box, points on its wall lines: on the wall, beyond it, and one tolerance
// off it on either side with their neighbours one unit of the last place away. Boxes along
// the same whole-number direction of a whole-number length share their walls' directions
// bit for bit.
struct TurnedTown {
  std::vector<std::int32_t> faces;
  std::vector<double> X, Y, px, py;
};

struct Step {
  int dx, dy;
};

TurnedTown turned_town(int boxes, int every, Step (*dir)(int), bool copies, bool tiny) {
  TurnedTown t;
  const auto vertex = [&](double x, double y) {
    t.X.push_back(x);
    t.Y.push_back(y);
    return static_cast<std::int32_t>(t.X.size());
  };
  for (int b = 0; b < boxes; ++b) {
    const Step d = dir(b);
    const int m = 1 + b % 3, n = 1 + b % 2, x0 = 100 * (b % 25), y0 = 100 * (b / 25);
    const double xs[4] = {double(x0), double(x0 + m * d.dx), double(x0 + m * d.dx - n * d.dy),
                          double(x0 - n * d.dy)};
    const double ys[4] = {double(y0), double(y0 + m * d.dy), double(y0 + m * d.dy + n * d.dx),
                          double(y0 + n * d.dx)};
    const double cx = 0.5 * (xs[0] + xs[2]), cy = 0.5 * (ys[0] + ys[2]);
    const double L0 = std::hypot(xs[1] - xs[0], ys[1] - ys[0]);
    const double ux = (xs[1] - xs[0]) / L0, uy = (ys[1] - ys[0]) / L0;
    std::int32_t lo[4], hi[4];
    for (int c = 0; c < 4; ++c) lo[c] = vertex(xs[c], ys[c]);
    for (int c = 0; c < 4; ++c) hi[c] = vertex(xs[c], ys[c]);
    for (int c = 0; c < 4; ++c) {
      const std::int32_t i = lo[c], n = lo[(c + 1) % 4], it = hi[c], nt = hi[(c + 1) % 4];
      t.faces.insert(t.faces.end(), {i, n, nt, i, nt, it});
    }
    t.faces.insert(t.faces.end(), {hi[0], hi[1], hi[2], hi[0], hi[2], hi[3]});
    if (copies) t.faces.insert(t.faces.end(), {hi[2], hi[1], hi[0], lo[0], lo[1], hi[1]});
    if (tiny) {  // a sliver whose edges are all shorter than the tolerance, on a wall
      const std::int32_t s0 = vertex(xs[0] + 0.3e-4 * ux, ys[0] + 0.3e-4 * uy);
      const std::int32_t s1 = vertex(xs[0] + 0.6e-4 * ux, ys[0] + 0.6e-4 * uy);
      t.faces.insert(t.faces.end(), {lo[0], s0, s1});
    }
    for (int c = 0; c < 4 && b % every == 0; ++c) {
      const double ax = xs[c], ay = ys[c], bx = xs[(c + 1) % 4], by = ys[(c + 1) % 4];
      const double L = std::hypot(bx - ax, by - ay), nx = -(by - ay) / L, ny = (bx - ax) / L;
      for (const double u : {0.3, -1.5}) {
        const double qx = ax + u * (bx - ax), qy = ay + u * (by - ay);
        t.px.push_back(qx);
        t.py.push_back(qy);
        for (const double side : {-1e-4, 1e-4}) {
          const double ox = qx + side * nx, oy = qy + side * ny;
          for (const double dir : {-1e9, 1e9}) {
            t.px.push_back(std::nextafter(ox, dir));
            t.py.push_back(oy);
            t.px.push_back(ox);
            t.py.push_back(std::nextafter(oy, dir));
          }
          t.px.push_back(ox);
          t.py.push_back(oy);
        }
      }
    }
    t.px.push_back(cx);  // inside, far from every line
    t.py.push_back(cy);
  }
  return t;
}

// Directions many walls share are searched along the points sorted across them, the others
// through the plan grid; both give what the plain loop gives, bit for bit.
TEST(ShiftPoints, TurnedTownsShiftAsInThePlainLoop) {
  struct Case {
    const char* name;
    int boxes, every;
    Step (*dir)(int);
    bool copies, tiny;
  };
  const Case cases[] = {
      {"square streets", 600, 50, [](int) { return Step{1, 0}; }, false, false},
      {"one slant for all", 600, 50, [](int) { return Step{3, 4}; }, true, false},
      {"two slants", 1200, 50, [](int b) { return b % 2 ? Step{8, 15} : Step{-5, 12}; }, false,
       true},
      {"a slant for each box", 300, 10, [](int b) { return Step{b + 2, 7}; }, true, true},
      {"few boxes", 3, 1, [](int) { return Step{3, 4}; }, true, true},
      // More edges than the shift counts directions on: a sample of them is counted.
      {"two slants, directions counted on a sample", 5200, 520,
       [](int b) { return b % 2 ? Step{8, 15} : Step{-5, 12}; }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TurnedTown t = turned_town(c.boxes, c.every, c.dir, c.copies, c.tiny);
    std::vector<double> wx = t.px, wy = t.py;
    const std::vector<bool> moved = plain_shift(t.faces, t.X, t.Y, wx, wy);
    shift_points_off_edges(t.faces, t.X, t.Y, t.px, t.py);
    EXPECT_EQ(t.px, wx);
    EXPECT_EQ(t.py, wy);
    // The points on the lines move; some one tolerance off do not.
    const auto n = std::count(moved.begin(), moved.end(), true);
    EXPECT_GT(n, 8 * (c.boxes / c.every));
    EXPECT_LT(n, std::ptrdiff_t(moved.size()));
  }
}

// Points that are not finite are never near a line and stay where they are.
TEST(ShiftPoints, PointsNotFiniteStay) {
  TurnedTown t = turned_town(600, 50, [](int) { return Step{1, 0}; }, false, false);
  const double nan = std::nan(""), inf = HUGE_VAL;
  t.px.insert(t.px.end(), {nan, 3, inf, -inf, 0});
  t.py.insert(t.py.end(), {0, nan, 0, -3.5, inf});
  std::vector<double> wx = t.px, wy = t.py;
  plain_shift(t.faces, t.X, t.Y, wx, wy);
  shift_points_off_edges(t.faces, t.X, t.Y, t.px, t.py);
  for (std::size_t p = t.px.size() - 5; p < t.px.size(); ++p) {
    EXPECT_TRUE(std::isnan(t.px[p]) ? std::isnan(wx[p]) : t.px[p] == wx[p]) << p;
    EXPECT_TRUE(std::isnan(t.py[p]) ? std::isnan(wy[p]) : t.py[p] == wy[p]) << p;
  }
  t.px.resize(t.px.size() - 5);
  t.py.resize(t.py.size() - 5);
  wx.resize(t.px.size());
  wy.resize(t.py.size());
  EXPECT_EQ(t.px, wx);
  EXPECT_EQ(t.py, wy);
}

}  // namespace
}  // namespace gn::tools
