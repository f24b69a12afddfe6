#include "tools/energymap/energymap.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "tools/common/geometry.hpp"
#include "tools/common/ray_scene.hpp"
#include "tools/common/synthetic_town.hpp"

namespace {

using gn::energymap::Job;
using gn::energymap::Options;

// Fills the scene of a job from rows of three, as a job file holds them.
void set_scene(Job& job, const std::vector<std::int32_t>& faces,
               const std::vector<double>& vertices, const std::vector<double>& points) {
  auto& sc = job.scene;
  sc.faces = faces;
  gn::tools::split_columns(vertices, sc.X, sc.Y, sc.Z);
  gn::tools::split_columns(points, sc.PX, sc.PY, sc.PZ);
}

struct Record {
  int j, k;
  double day, hour;
  int flag = -1;
  double irradiance = 0;
  std::vector<std::int32_t> shaded;
};

struct Collect final : gn::energymap::EvolutionSink {
  std::vector<Record> records;
  void step(std::int32_t j, std::int32_t k, double day, double hour) override {
    records.push_back({j, k, day, hour, -1, 0, {}});
  }
  void dark() override { records.back().flag = 0; }
  void lit(double irradiance, std::span<const std::int32_t> shaded) override {
    records.back().flag = 1;
    records.back().irradiance = irradiance;
    records.back().shaded.assign(shaded.begin(), shaded.end());
  }
};

// One point at the origin, noon of the summer solstice at latitude 23.5: the sun stands at
// the zenith, so the air mass is exactly the pressure ratio.
Job zenith_job() {
  Job job;
  set_scene(job, {}, {}, {0, 0, 0});
  job.hour1 = 11.5;
  job.hour2 = 12.5;
  job.latitude = 23.5;
  return job;
}

TEST(Energymap, ZenithSunGivesTheClearSkyIrradiance) {
  struct Case {
    double altitude, irradiance;
  };
  // Below the sea (the Dead Sea shore and lower) the air is denser: a longer air mass.
  for (const Case& c :
       {Case{0, 1.38 * 0.7}, {8200, 1.2103022479535863}, {-500, 0.9445783278347702}}) {
    Job job = zenith_job();
    job.altitude = c.altitude;
    Collect sink;
    const auto res = gn::energymap::compute(job, {}, &sink);
    ASSERT_EQ(sink.records.size(), 1u);
    const Record& r = sink.records[0];
    EXPECT_EQ(r.j, 1);
    EXPECT_EQ(r.k, 1);
    EXPECT_EQ(r.day, 0);
    EXPECT_EQ(r.hour, 12);
    EXPECT_EQ(r.flag, 1);
    EXPECT_NEAR(r.irradiance, c.irradiance, 1e-12) << c.altitude;
    EXPECT_EQ(r.shaded, std::vector<std::int32_t>{0});
    EXPECT_EQ(res.ttot, 1);
    EXPECT_EQ(res.tday, 1);
    EXPECT_NEAR(res.etot, c.irradiance, 1e-12);
    EXPECT_EQ(res.sunny, std::vector<double>{1});
    ASSERT_EQ(res.energy.size(), 1u);
    EXPECT_NEAR(res.energy[0], c.irradiance, 1e-12);
  }
}

TEST(Energymap, TriangleAboveThePointShadesIt) {
  Job job = zenith_job();
  set_scene(job, {1, 2, 3}, {-1, -1, 3, 1, -1, 3, 0, 1, 3}, {0, 0, 0, 50, 50, 0});
  Collect sink;
  const auto res = gn::energymap::compute(job, {}, &sink);
  EXPECT_EQ(res.sunny, (std::vector<double>{0, 1}));
  EXPECT_EQ(res.energy[0], 0);
  EXPECT_NEAR(res.etot, 0.966, 1e-12);
  EXPECT_EQ(sink.records.at(0).shaded, (std::vector<std::int32_t>{1, 0}));
}

TEST(Energymap, PointAboveTheTriangleIsNotShaded) {
  Job job = zenith_job();
  set_scene(job, {1, 2, 3}, {-1, -1, 3, 1, -1, 3, 0, 1, 3}, {0, 0, 5});
  EXPECT_EQ(gn::energymap::compute(job, {}, nullptr).sunny, std::vector<double>{1});
}

TEST(Energymap, DayEndsAtTheFirstDarkStepAfterSunrise) {
  Job job = zenith_job();
  job.hour1 = 0;
  job.hour2 = 24;
  job.nbg1 = 240;  // more lit steps than one batch of shadow computations
  job.nbg2 = 2;
  Collect sink;
  const auto res = gn::energymap::compute(job, {}, &sink);
  // Each day: night steps, the lit steps, then one dark step closes the day.
  int lit = 0;
  for (int day = 1; day <= 2; ++day) {
    std::vector<Record> rs;
    for (const Record& r : sink.records)
      if (r.j == day) rs.push_back(r);
    ASSERT_GE(rs.size(), 3u);
    EXPECT_EQ(rs.front().flag, 0);
    EXPECT_EQ(rs.back().flag, 0);
    EXPECT_LT(rs.back().k, 240);
    for (std::size_t i = 0; i < rs.size(); ++i) EXPECT_EQ(rs[i].k, int(i) + 1);
    for (const Record& r : rs) lit += r.flag;
  }
  EXPECT_GT(lit, 2 * 128);
  EXPECT_NEAR(res.tday, lit * 0.1, 1e-9);
  EXPECT_NEAR(res.sunny[0], res.tday, 1e-9);
  EXPECT_EQ(res.ttot, 48);
}

TEST(Energymap, DecemberCutShiftsTheDayValue) {
  Job job = zenith_job();
  job.icut = 12;
  Collect sink;
  gn::energymap::compute(job, {}, &sink);
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].day, 182.5);
  // Declination -23.5 at latitude 23.5: the noon sun stands 43 degrees high.
  const double uz = std::sin(43 * M_PI / 180);
  EXPECT_NEAR(sink.records[0].irradiance, 1.38 * std::pow(0.7, 1 / uz), 1e-12);
}

TEST(Energymap, ObjectMapCountsEnergyOnTheSurface) {
  // A south-facing vertical surface: frame axes x east, y up, normal south.
  Job job = zenith_job();
  job.isobj = 1;
  job.icut = 12;  // winter noon: the sun stands south
  job.axes = {1, 0, 0, 0, 0, 1, 0, -1, 0};
  Collect sink;
  auto res = gn::energymap::compute(job, {}, &sink);
  const double el = 43 * M_PI / 180;
  const double I = 1.38 * std::pow(0.7, 1 / std::sin(el)) * std::cos(el);
  EXPECT_NEAR(sink.records.at(0).irradiance, I, 1e-12);
  EXPECT_NEAR(res.energy.at(0), I, 1e-12);

  // Facing north: the sun is behind the surface, the step counts as daylight only.
  job.axes = {-1, 0, 0, 0, 0, 1, 0, 1, 0};
  sink.records.clear();
  res = gn::energymap::compute(job, {}, &sink);
  EXPECT_EQ(sink.records.at(0).flag, 0);
  EXPECT_EQ(res.tday, 1);
  EXPECT_EQ(res.etot, 0);
  EXPECT_EQ(res.sunny.at(0), 0);
}

// The shadow test as the plain loop over every triangle and every point, for comparison
// with the bucketed one.
std::vector<int> reference_shading(const Job& job, double ux, double uy, double uz) {
  const auto& sc = job.scene;
  const std::size_t np = sc.PX.size(), nf = sc.faces.size() / 3;
  std::vector<int> flag(np, 0);
  for (std::size_t f = 0; f < nf; ++f) {
    double q[3][2], z[3];
    for (int m = 0; m < 3; ++m) {
      const std::size_t k = sc.faces[3 * f + m] - 1;
      z[m] = sc.Z[k];
      q[m][0] = sc.X[k] - (sc.Z[k] / uz) * ux;
      q[m][1] = sc.Y[k] - (sc.Z[k] / uz) * uy;
    }
    const double a = q[1][0] - q[0][0], c = q[1][1] - q[0][1];
    const double b = q[2][0] - q[0][0], dd = q[2][1] - q[0][1], det = a * dd - c * b;
    if (std::abs(det) < 1e-6) continue;
    for (std::size_t i = 0; i < np; ++i) {
      const double p[3] = {sc.PX[i], sc.PY[i], sc.PZ[i]};
      if (flag[i] || !(p[2] < std::max({z[0], z[1], z[2]}))) continue;
      const double rx = p[0] - (p[2] / uz) * ux - q[0][0], ry = p[1] - (p[2] / uz) * uy - q[0][1];
      const double s = (rx * dd - ry * b) / det, r = (a * ry - c * rx) / det;
      if (s >= 0 && s <= 1 && r >= 0 && r <= 1 && s + r <= 1 &&
          p[2] <= (1 - s - r) * z[0] + s * z[1] + r * z[2])
        flag[i] = 1;
    }
  }
  return flag;
}

Job random_town(unsigned seed, int nblocks, int npoints) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(0, 100), size(2, 12), height(3, 30);
  std::vector<std::int32_t> faces;
  std::vector<double> vertices, points;
  for (int b = 0; b < nblocks; ++b) {
    // Two triangles of a tilted roof per block, all above ground.
    const double x = pos(rng), y = pos(rng), w = size(rng), h = height(rng);
    const std::int32_t base = static_cast<std::int32_t>(vertices.size() / 3) + 1;
    for (double v : {x, y, h, x + w, y, h + 2, x + w, y + w, h, x, y + w, h - 1})
      vertices.push_back(v);
    for (int v : {0, 1, 2, 0, 2, 3}) faces.push_back(base + v);
  }
  for (int i = 0; i < npoints; ++i) {
    points.push_back(pos(rng));
    points.push_back(pos(rng));
    points.push_back(i % 3 == 0 ? 1.5 : 0.0);
  }
  Job job;
  set_scene(job, faces, vertices, points);
  job.hour1 = 6;
  job.hour2 = 18;
  job.nbg1 = 24;
  job.latitude = 45;
  return job;
}

TEST(Energymap, BucketedShadowTestMatchesThePlainLoop) {
  // Points at heights 0 and 1.5: the cut at 0 keeps every face, so the reference sees the
  // same triangles. Many points (binned search) and few (rays cast through the town).
  for (const int npoints : {800, 20}) {
    Job job = random_town(7, 60, npoints);
    Collect sink;
    gn::energymap::compute(job, {.shift = false}, &sink);
    const double lat = 45 * M_PI / 180, delta = 23.5 * M_PI / 180;
    int compared = 0, hidden = 0;
    for (const Record& r : sink.records) {
      if (r.flag != 1) continue;
      const double H = (r.hour - 12) * M_PI / 12;
      double s[3] = {
          -std::cos(delta) * std::sin(H),
          std::sin(delta) * std::cos(lat) - std::cos(delta) * std::cos(H) * std::sin(lat),
          std::cos(delta) * std::cos(H) * std::cos(lat) + std::sin(delta) * std::sin(lat)};
      const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
      const auto ref = reference_shading(job, s[0] / len, s[1] / len, s[2] / len);
      ASSERT_EQ(std::vector<int>(r.shaded.begin(), r.shaded.end()), ref) << r.hour;
      ++compared;
      hidden += std::count(ref.begin(), ref.end(), 1);
    }
    EXPECT_EQ(compared, 24);
    EXPECT_GT(hidden, 24 * npoints / 40);  // the town does cast shadows on the points
    EXPECT_LT(hidden, 24 * (npoints - npoints / 40));
  }
}

// The sun of a record as the step walker computes it (the day's declination, the hour).
std::array<double, 3> sun_of(const Record& r, double latitude) {
  const double delta = 23.5 * std::sin(2 * M_PI * (r.day - 273.75) / 365) * M_PI / 180;
  const double slat = std::sin(latitude * M_PI / 180), clat = std::cos(latitude * M_PI / 180);
  const double H = (r.hour - 12) * M_PI / 12;
  const double sd = std::sin(delta), cd = std::cos(delta);
  const double s[3] = {-cd * std::sin(H), sd * clat - cd * std::cos(H) * slat,
                       cd * std::cos(H) * clat + sd * slat};
  const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  return {s[0] / len, s[1] / len, s[2] / len};
}

// The slope (|ux| + |uy|) / uz of a sun.
double slope_of(const std::array<double, 3>& u) {
  return (std::abs(u[0]) + std::abs(u[1])) / u[2];
}

struct Compared {
  int steps = 0, hidden = 0;
  int low = 0, low_hidden = 0;  // suns past low_slope
};

// Every lit record of a run against the plain loop; suns steeper than low_slope (by default
// the slopes that rays are traced at) counted apart.
Compared compare_with_plain_loop(const Job& job, const std::vector<Record>& records,
                                 double low_slope = gn::tools::RayScene::kMaxSlope) {
  Compared c;
  for (const Record& r : records) {
    if (r.flag != 1) continue;
    const auto u = sun_of(r, job.latitude);
    const auto ref = reference_shading(job, u[0], u[1], u[2]);
    EXPECT_EQ(std::vector<int>(r.shaded.begin(), r.shaded.end()), ref)
        << "day " << r.day << " hour " << r.hour;
    ++c.steps;
    c.hidden += static_cast<int>(std::count(ref.begin(), ref.end(), 1));
    if (slope_of(u) <= low_slope) continue;
    ++c.low;
    c.low_hidden += static_cast<int>(std::count(ref.begin(), ref.end(), 1));
  }
  return c;
}

TEST(Energymap, ShadowsOverSeveralDaysMatchThePlainLoop) {
  // Near the equinox the sun moves most from day to day: a point's hider of the day before
  // often hides it no longer. Many points (binned search) and few (rays cast); few among
  // more triangles than a chunk of points, whose ray scene is made while the points are
  // prepared.
  struct Town {
    int npoints, nblocks;
  };
  for (const Town town : {Town{800, 60}, Town{20, 60}, Town{20, 300}}) {
    const int npoints = town.npoints;
    Job job = random_town(7, town.nblocks, npoints);
    job.day1 = 80;
    job.nbg2 = 4;
    Collect sink;
    gn::energymap::compute(job, {.shift = false}, &sink);
    const Compared c = compare_with_plain_loop(job, sink.records);
    EXPECT_EQ(c.steps, 4 * 24);
    EXPECT_GT(c.hidden, c.steps * npoints / 40);
    EXPECT_LT(c.hidden, c.steps * (npoints - npoints / 40));
  }
}

// A job whose sun stands `elevation` degrees high at a step of day 0, the solstice: then the
// sunrise hour barely moves, so on the days about it the sun is almost as low at that hour.
// Three days from first_day, each with a step then and one six hours later.
Job low_sun_job(double elevation, std::int32_t first_day) {
  Job job;
  job.latitude = 45;
  job.day1 = first_day;
  const double delta = 23.5 * std::sin(2 * M_PI * (0 - 273.75) / 365) * M_PI / 180;
  const double lat = job.latitude * M_PI / 180;
  const double H =
      -std::acos((std::sin(elevation * M_PI / 180) - std::sin(delta) * std::sin(lat)) /
                 (std::cos(delta) * std::cos(lat)));
  const double h = 12 + H * 12 / M_PI;
  job.hour1 = h - 3;
  job.hour2 = h + 9;
  job.nbg1 = 2;
  job.nbg2 = 3;
  return job;
}

TEST(Energymap, SunsTooLowForTracedRaysMatchThePlainLoop) {
  // Boxes whose walls hide points on the ground from the low sun (every face kept: the
  // points lie at 0); and a plate 1 m up toward the sun's azimuth from points on the ground,
  // which hides them from a sun a little higher (it reaches 1 m above the plate) but not from
  // this one (it reaches 1 m beyond the plate's far end). A sun 0.02 degrees high on day 0
  // (0.009 on day 2), traced: a plate 100 to 1500 m out, reached at 2900 m. A sun 0.005
  // degrees high on day 0 (0.002 on the days about it), too low to trace, whose points left
  // after their hints are first cast toward the steepest traced slope (they reach 1 m at
  // some 6,500 m): a plate 1,000 to 10,000 m out, reached at 11,000 m. Many points and few.
  struct Sun {
    double elevation;
    std::int32_t first_day;
    double near, far;  // the plate's ends along the azimuth, metres
    bool traced;
  };
  for (const Sun& sun : {Sun{0.02, 0, 100, 1500, true}, Sun{0.005, -1, 1000, 10000, false}}) {
    Job town = low_sun_job(sun.elevation, sun.first_day);
    town.scene =
        gn::tools::synthetic_town({.boxes = 9, .block = 20, .point_spacing = 4, .seed = 3});
    std::fill(town.scene.PZ.begin(), town.scene.PZ.end(), 0.0);
    Job plate = low_sun_job(sun.elevation, sun.first_day);
    {
      Record first{};
      first.hour = plate.hour1 + 3;  // the low step's hour on day 0
      const auto u = sun_of(first, plate.latitude);
      const double h = std::hypot(u[0], u[1]), ax = u[0] / h, ay = u[1] / h;
      std::vector<double> vertices, points;
      for (const double along : {sun.near, sun.far})
        for (const double across : {-100.0, 100.0})
          for (const double v : {along * ax - across * ay, along * ay + across * ax, 1.0})
            vertices.push_back(v);
      for (int i = 0; i < 40; ++i)
        for (const double v : {0.5 * (i % 8), 0.5 * (i / 8), 0.0}) points.push_back(v);
      set_scene(plate, {1, 2, 4, 1, 4, 3}, vertices, points);
    }
    struct Case {
      Job* job;
      bool hidden;  // some points hidden from the low sun
    };
    for (const Case& c : {Case{&town, true}, Case{&plate, false}}) {
      auto& sc = c.job->scene;
      const std::size_t all = sc.PX.size();
      for (const std::size_t stride : {std::size_t{1}, all / 5}) {
        // Every point, then five spread over the map.
        for (std::size_t i = 0, j = 0; i < all; i += stride, ++j) {
          sc.PX[j] = sc.PX[i];
          sc.PY[j] = sc.PY[i];
          sc.PZ[j] = sc.PZ[i];
        }
        const std::size_t npoints = (all + stride - 1) / stride;
        sc.PX.resize(npoints);
        sc.PY.resize(npoints);
        sc.PZ.resize(npoints);
        Collect sink;
        gn::energymap::compute(*c.job, {.shift = false}, &sink);
        ASSERT_FALSE(sink.records.empty());
        EXPECT_EQ(slope_of(sun_of(sink.records[0], c.job->latitude)) <=
                      gn::tools::RayScene::kMaxSlope,
                  sun.traced)
            << sun.elevation;
        // The low steps: past the traced slopes, or for the traced sun past a tenth of them.
        const double low_slope = gn::tools::RayScene::kMaxSlope / (sun.traced ? 10 : 1);
        const Compared got = compare_with_plain_loop(*c.job, sink.records, low_slope);
        EXPECT_EQ(got.steps, 6) << sun.elevation;
        EXPECT_EQ(got.low, 3) << sun.elevation;
        EXPECT_EQ(got.low_hidden > 0, c.hidden) << sun.elevation << " " << npoints;
        EXPECT_LT(got.low_hidden, got.low * static_cast<int>(npoints)) << sun.elevation;
      }
    }
  }
}

TEST(Energymap, SumsDoNotDependOnTheEvolutionRecords) {
  // With records the steps go in batches bounded by their flags (here several); without, in
  // one. Each point adds its unshaded steps in step order either way.
  Job job = random_town(11, 80, 9000);
  job.nbg2 = 30;
  Collect sink;
  const auto with = gn::energymap::compute(job, {}, &sink);
  const auto without = gn::energymap::compute(job, {}, nullptr);
  EXPECT_EQ(with.sunny, without.sunny);
  EXPECT_EQ(with.energy, without.energy);
  EXPECT_EQ(with.etot, without.etot);
  std::vector<double> sunny(9000, 0.0), energy(9000, 0.0);
  const double dt = (job.hour2 - job.hour1) / job.nbg1;
  int lit = 0;
  for (const Record& r : sink.records) {
    if (r.flag != 1) continue;
    ++lit;
    for (std::size_t i = 0; i < sunny.size(); ++i) {
      if (r.shaded[i] != 0) continue;
      sunny[i] += dt;
      energy[i] += r.irradiance * dt;
    }
  }
  EXPECT_GT(lit, 30 * 20);
  EXPECT_EQ(with.sunny, sunny);
  EXPECT_EQ(with.energy, energy);
}

TEST(Energymap, ThreadsDoNotChangeTheResult) {
  // Points of several chunks over enough steps that the sums, too, are shared among threads.
  Job job = random_town(11, 80, 9000);
  job.nbg2 = 5;
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  Collect one;
  const auto a = gn::energymap::compute(job, {}, &one);
  omp_set_num_threads(std::max(threads, 4));
  Collect many;
  const auto b = gn::energymap::compute(job, {}, &many);
  omp_set_num_threads(threads);
  EXPECT_EQ(a.sunny, b.sunny);
  EXPECT_EQ(a.energy, b.energy);
  ASSERT_EQ(one.records.size(), many.records.size());
  for (std::size_t i = 0; i < one.records.size(); ++i)
    EXPECT_EQ(one.records[i].shaded, many.records[i].shaded);
}

TEST(Energymap, TimeGridBoundsFollowAOneMinuteStepOverAtMostAYear) {
  struct Case {
    std::int32_t nbg1, nbg2;
    bool ok;
  };
  for (const Case& c : {Case{1, 1, true},
                        {24 * 60, 366, true},
                        {0, 1, false},
                        {1, 0, false},
                        {-1, 5, false},
                        {24 * 60 + 1, 1, false},
                        {1, 367, false},
                        {2147483647, 1, false},
                        {1, 2147483647, false}})
    EXPECT_EQ(gn::energymap::time_grid_ok(c.nbg1, c.nbg2), c.ok) << c.nbg1 << " " << c.nbg2;
}

TEST(Energymap, PointsAtHugeFiniteExtentsAreComputed) {
  Job job;
  job.scene.X = {0, 10, 0};
  job.scene.Y = {0, 0, 10};
  job.scene.Z = {5, 5, 5};
  job.scene.faces = {1, 2, 3};
  job.scene.PX = {1e308, -1e308};
  job.scene.PY = {1e308, -1e308};
  job.scene.PZ = {0, 0};
  job.nbg1 = 4;
  job.hour1 = 10;
  job.hour2 = 14;
  job.latitude = 45;
  for (bool shift : {true, false}) {
    const gn::energymap::Result r = gn::energymap::compute(job, Options{shift}, nullptr);
    ASSERT_EQ(r.sunny.size(), 2u);
    EXPECT_EQ(r.sunny[0], 4.0);  // far from the roof: sunny all the period
    EXPECT_EQ(r.sunny[1], 4.0);
  }
}

}  // namespace
