// The three map tools against a brute-force ray cast on a scene whose map points stand
// below the ground plane: whatever lies between a point and z = 0 must still hide its sky.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tools/energymap/energymap.hpp"
#include "tools/sunmap/sunmap.hpp"
#include "tools/sunmap_proj/sunmap_proj.hpp"

namespace gn::tools {
namespace {

constexpr double kPi = std::numbers::pi;

struct Scene {
  std::vector<Triangle> faces;
  std::vector<Vec3> points;
};

// A roof at z = -1 over a point at z = -2, a second point at z = 0 elsewhere, and a wall
// crossing z = 0 beside it (cut where it crosses, not dropped).
Scene sunken_court() {
  Scene s;
  const Vec3 r[4] = {{-1.5, -1, -1}, {1, -1.5, -1}, {1.5, 1, -1}, {-1, 1.5, -1}};
  s.faces.push_back({{r[0], r[1], r[2]}});
  s.faces.push_back({{r[0], r[2], r[3]}});
  const Vec3 w[4] = {{4, -1.5, -3}, {16, -1.5, -3}, {16, -1.5, 5}, {4, -1.5, 5}};
  s.faces.push_back({{w[0], w[1], w[2]}});
  s.faces.push_back({{w[0], w[2], w[3]}});
  s.points = {{0.1, 0.2, -2}, {10.1, 0.3, 0}};
  return s;
}

SceneInput scene_input(const Scene& s) {
  SceneInput in;
  for (const Triangle& t : s.faces)
    for (const Vec3& v : t.v) {
      in.X.push_back(v.x);
      in.Y.push_back(v.y);
      in.Z.push_back(v.z);
      in.faces.push_back(static_cast<std::int32_t>(in.X.size()));
    }
  for (const Vec3& p : s.points) {
    in.PX.push_back(p.x);
    in.PY.push_back(p.y);
    in.PZ.push_back(p.z);
  }
  return in;
}

// The ray from p along u meets triangle t in front of p (Moller-Trumbore).
bool ray_hits(const Vec3& p, const Vec3& u, const Triangle& t) {
  auto sub = [](Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; };
  auto cross = [](Vec3 a, Vec3 b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  auto dot = [](Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  const Vec3 e1 = sub(t.v[1], t.v[0]), e2 = sub(t.v[2], t.v[0]);
  const Vec3 h = cross(u, e2);
  const double det = dot(e1, h);
  if (std::abs(det) < 1e-12) return false;
  const Vec3 s = sub(p, t.v[0]);
  const double a = dot(s, h) / det;
  const Vec3 q = cross(s, e1);
  const double b = dot(u, q) / det;
  if (a < 0 || b < 0 || a + b > 1) return false;
  return dot(e2, q) / det > 0;
}

bool hidden(const Scene& s, const Vec3& p, const Vec3& u) {
  for (const Triangle& t : s.faces)
    if (ray_hits(p, u, t)) return true;
  return false;
}

// Percent of the sky grid's cells whose centre direction no face hides.
double ray_cast_factor(const Scene& s, const Vec3& p, std::int32_t grid) {
  const std::vector<double> c = sky_cell_centres(grid);
  int inside = 0, seen = 0;
  for (double y : c)
    for (double x : c) {
      if (x * x + y * y > 1) continue;
      ++inside;
      seen += !hidden(s, p, sky_direction(x, y, SkyProjection::Orthographic));
    }
  return 100.0 * seen / inside;
}

TEST(PointsBelowGround, SkyFactorsOfBothSunMapToolsMatchRayCasting) {
  const Scene s = sunken_court();
  constexpr std::int32_t kGrid = 60;
  SunmapJob job;
  job.scene = scene_input(s);
  job.grid = kGrid;
  SunmapJob a = job, b = job;
  const SunmapResult rays = sunmap(a, {SkyProjection::Orthographic, false});
  const SunmapResult chart = sunmap_proj(b, {SkyProjection::Orthographic, false});
  for (std::size_t p = 0; p < s.points.size(); ++p) {
    const double want = ray_cast_factor(s, s.points[p], kGrid);
    EXPECT_LT(want, 90) << p;  // the roof and the wall really hide part of the sky
    EXPECT_NEAR(rays.factors[p], want, 0.1) << p;
    EXPECT_NEAR(chart.factors[p], want, 1.0) << p;
  }
}

// Collects each lit step's sun hour and shadow flags.
struct LitSteps final : energymap::EvolutionSink {
  struct Step {
    double day, hour;
    std::vector<std::int32_t> shaded;
  };
  std::vector<Step> steps;
  double day = 0, hour = 0;
  void step(std::int32_t, std::int32_t, double d, double h) override {
    day = d;
    hour = h;
  }
  void dark() override {}
  void lit(double, std::span<const std::int32_t> shaded) override {
    steps.push_back({day, hour, {shaded.begin(), shaded.end()}});
  }
};

// The sun's direction at a day value and hour, by the clear-sky model's declination.
Vec3 sun_at(double latitude, double day, double hour) {
  const double delta = 23.5 * std::sin(2 * kPi * (day - 273.75) / 365) * kPi / 180;
  const double H = (hour - 12) * kPi / 12, lat = latitude * kPi / 180;
  const Vec3 s{-std::cos(delta) * std::sin(H),
               std::sin(delta) * std::cos(lat) - std::cos(delta) * std::cos(H) * std::sin(lat),
               std::cos(delta) * std::cos(H) * std::cos(lat) + std::sin(delta) * std::sin(lat)};
  const double len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
  return {s.x / len, s.y / len, s.z / len};
}

TEST(PointsBelowGround, SunnyHoursOfTheEnergyMapMatchRayCasting) {
  const Scene s = sunken_court();
  energymap::Job job;
  job.scene = scene_input(s);
  job.nbg1 = 96;
  job.nbg2 = 3;
  job.hour1 = 0;
  job.hour2 = 24;
  job.day1 = 0;
  job.latitude = 44;
  LitSteps sink;
  const energymap::Result res = energymap::compute(job, {false}, &sink);
  const double dt = 24.0 / job.nbg1;
  std::vector<double> want(s.points.size(), 0.0);
  int disagreements = 0;
  for (const LitSteps::Step& st : sink.steps) {
    const Vec3 u = sun_at(job.latitude, st.day, st.hour);
    for (std::size_t p = 0; p < s.points.size(); ++p) {
      const bool shade = hidden(s, s.points[p], u);
      if (!shade) want[p] += dt;
      disagreements += shade != (st.shaded[p] != 0);
    }
  }
  EXPECT_EQ(disagreements, 0);
  for (std::size_t p = 0; p < s.points.size(); ++p) {
    EXPECT_LT(want[p], res.tday) << p;  // shaded for part of the day
    EXPECT_DOUBLE_EQ(res.sunny[p], want[p]) << p;
  }
}

}  // namespace
}  // namespace gn::tools
