/*
 * Checks the map tools' shadow verdicts against an Embree scene of the same town. Sky factors are
 * turned back into blocked counts and compared point by point, while the energy map's flags are
 * compared ray by ray. A difference is accepted only where rays pass close to a triangle edge,
 * where rounding can decide either way. The tools receive the scene with its original points, and
 * the reference casts from the shifted ones.
 */
#include "bench/town_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench/town_cases.hpp"
#include "tools/sunmap/sunmap.hpp"
#include "tools/sunmap_proj/sunmap_proj.hpp"

namespace gn::bench {

namespace {

using tools::Vec3;

constexpr double kNearEdge = 1e-3;
constexpr double kRayLength = 1e5;  // farther than any town

Vec3 sub(const Vec3& a, const Vec3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Distance between the ray from P along unit u and the segment AB (closest points of two
// segments, the ray taken as a long one).
double ray_segment_distance(const Vec3& P, const Vec3& u, const Vec3& A, const Vec3& B) {
  // The ray becomes P + s * d1 and the edge A + t * d2, with s and t both in 0..1.
  const Vec3 d1{u.x * kRayLength, u.y * kRayLength, u.z * kRayLength}, d2 = sub(B, A),
      r = sub(P, A);
  const double a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r), c = dot(d1, r), b = dot(d1, d2);
  double s = 0, t = 0;
  // Both ends coincide, so only s is solved for, and the division by e below is avoided.
  if (e <= 0) {
    s = std::clamp(-c / a, 0.0, 1.0);
  } else {
    const double denom = a * e - b * b;
    // A denominator of zero means parallel lines, where s may start anywhere; 0 is taken and t
    // follows from it.
    s = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
    t = (b * s + f) / e;
    // The nearest point of the edge's line lies beyond an end, so t is held at that end and s
    // solved again for it. From the origin along x, an edge from (5, 1, 0) to (5, 3, 0) gives t =
    // -0.5; held at 0, the distance is 1.
    if (t < 0) {
      t = 0;
      s = std::clamp(-c / a, 0.0, 1.0);
    } else if (t > 1) {
      t = 1;
      s = std::clamp((b - c) / a, 0.0, 1.0);
    }
  }
  const Vec3 q{P.x + d1.x * s - A.x - d2.x * t, P.y + d1.y * s - A.y - d2.y * t,
               P.z + d1.z * s - A.z - d2.z * t};
  return std::sqrt(dot(q, q));
}

// Holds the three sides of every triangle as coordinates, so the scene is not needed after
// construction. A side shared by two triangles is stored twice, which costs time but changes no
// answer. near() scans the whole list until a hit, so callers ask only about points or rays that
// already differ.
class NearEdges {
 public:
  explicit NearEdges(const tools::SceneInput& s) {
    for (std::size_t f = 0; f < s.faces.size(); f += 3)
      for (std::size_t m = 0; m < 3; ++m) {
        // Face entries count vertices from 1, the arrays from 0.
        const auto a = static_cast<std::size_t>(s.faces[f + m] - 1);
        const auto b = static_cast<std::size_t>(s.faces[f + (m + 1) % 3] - 1);
        edges_.push_back({{s.X[a], s.Y[a], s.Z[a]}, {s.X[b], s.Y[b], s.Z[b]}});
      }
  }
  bool near(const Vec3& P, const Vec3& u) const {
    return std::any_of(edges_.begin(), edges_.end(), [&](const auto& e) {
      return ray_segment_distance(P, u, e.first, e.second) < kNearEdge;
    });
  }

 private:
  std::vector<std::pair<Vec3, Vec3>> edges_;
};

Vec3 point(const tools::SceneInput& s, std::size_t p) {
  return {s.PX[p], s.PY[p], s.PZ[p]};
}

// Blocked counts per point from a tool's factors against the reference's; a point may
// differ by at most its number of rays near an edge.
bool compare_counts(const char* name, const std::vector<double>& factors,
                    const std::vector<std::int64_t>& blocked, std::span<const Vec3> dirs,
                    const tools::SceneInput& shifted, const NearEdges& edges) {
  const auto cells = static_cast<double>(dirs.size());
  std::size_t differ = 0, unexplained = 0;
  std::int64_t largest = 0;
  for (std::size_t p = 0; p < factors.size(); ++p) {
    // A factor is the open share of the directions in percent: 75 with 1,200 directions means 300
    // blocked. Rounding removes the floating-point residue.
    const std::int64_t tool = std::llround((100 - factors[p]) * cells / 100);
    const std::int64_t diff = std::llabs(tool - blocked[p]);
    if (diff == 0) continue;
    ++differ;
    largest = std::max(largest, diff);
    std::int64_t near = 0;
    // Only counts are known here, not which rays differ, so any ray near an edge may account for
    // one. The search stops as soon as there are enough.
    for (std::size_t d = 0; d < dirs.size() && near < diff; ++d)
      near += edges.near(point(shifted, p), dirs[d]);
    if (diff > near) ++unexplained;
  }
  std::printf("%-12s %zu points x %zu directions: %zu points differ (largest %lld), %zu not near an edge\n",
              name, factors.size(), dirs.size(), differ, static_cast<long long>(largest), unexplained);
  return unexplained == 0;
}

// The shadow flags of every lit step as the tool streams them.
struct FlagsSink final : energymap::EvolutionSink {
  std::vector<std::vector<std::int32_t>> lit_flags;
  std::vector<double> irradiance;
  void step(std::int32_t, std::int32_t, double, double) override {}
  void dark() override {}
  void lit(double I, std::span<const std::int32_t> shaded) override {
    // Both lists grow together, so one index names the same lit step in each. The flags are copied
    // because a span does not own them.
    irradiance.push_back(I);
    lit_flags.emplace_back(shaded.begin(), shaded.end());
  }
};

bool check_energymap(const tools::SceneInput& scene, const tools::SceneInput& shifted,
                     const EmbreeScene& rt, const NearEdges& edges) {
  const energymap::Job job = year_job(scene, 24);
  FlagsSink sink;
  energymap::compute(job, {}, &sink);
  const std::vector<SunStep> steps = sun_steps(job);
  // Steps are paired by index below, so unequal numbers end the check.
  if (steps.size() != sink.lit_flags.size()) {
    std::printf("energymap    %zu lit steps, the reference has %zu\n", sink.lit_flags.size(),
                steps.size());
    return false;
  }
  const std::size_t np = shifted.PX.size();
  std::size_t differ = 0, unexplained = 0, other_sun = 0;
  for (std::size_t s = 0; s < steps.size(); ++s) {
    if (steps[s].energy != sink.irradiance[s] * steps[s].hours) ++other_sun;
    for (std::size_t p = 0; p < np; p += 8) {
      // The last packet may be short: 20 points go as 8, 8 and 4. Bit k belongs to point p + k.
      const std::size_t n = std::min<std::size_t>(8, np - p);
      const unsigned bits = rt.blocked8(&shifted.PX[p], &shifted.PY[p], &shifted.PZ[p], n, steps[s].u);
      for (std::size_t k = 0; k < n; ++k) {
        if (((bits >> k) & 1u) == (sink.lit_flags[s][p + k] != 0 ? 1u : 0u)) continue;
        ++differ;
        if (!edges.near(point(shifted, p + k), steps[s].u)) ++unexplained;
      }
    }
  }
  std::printf("energymap    %zu points x %zu lit steps: %zu rays differ, %zu not near an edge, "
              "%zu steps with another sun\n",
              np, steps.size(), differ, unexplained, other_sun);
  return unexplained == 0 && other_sun == 0;
}

}  // namespace

bool check_town_verdicts(long triangles, long points) {
  const tools::SceneInput scene = town(triangles, points);
  tools::SceneInput shifted = scene;
  shift_points(shifted);
  const EmbreeScene rt(scene.faces, scene.X, scene.Y, scene.Z, 0);
  const NearEdges edges(scene);
  const Points pts{shifted.PX, shifted.PY, shifted.PZ};
  bool ok = true;
  // The jobs and the reference directions must share this grid, as the number of directions
  // converts factors to counts.
  constexpr std::int32_t kGrid = 40;
  const struct {
    const char* name;
    tools::SkyProjection projection;
  } grids[] = {{"sunmap -equ", tools::SkyProjection::Equivalent},
               {"sunmap -ste", tools::SkyProjection::Stereographic},
               {"sunmap -ort", tools::SkyProjection::Orthographic}};
  for (const auto& g : grids) {
    tools::SunmapJob job{scene, kGrid};
    const std::vector<Vec3> dirs = sky_directions(kGrid, g.projection);
    const tools::SunmapResult r = tools::sunmap(job, {g.projection, true});
    // The &= does not short-circuit, so the later comparisons still run and print after a failure.
    ok &= compare_counts(g.name, r.factors, blocked_by_direction(rt, pts, dirs), dirs, shifted, edges);
  }
  {
    tools::SunmapJob job{scene, kGrid};
    const std::vector<Vec3> dirs = sky_directions(kGrid, tools::SkyProjection::Stereographic);
    const tools::SunmapResult r = tools::sunmap_proj(job, {tools::SkyProjection::Stereographic, true});
    ok &= compare_counts("sunmap_proj", r.factors, blocked_by_point(rt, pts, dirs), dirs, shifted,
                         edges);
  }
  ok &= check_energymap(scene, shifted, rt, edges);
  std::printf(ok ? "The verdicts agree away from edges.\n" : "The verdicts differ.\n");
  return ok;
}

}  // namespace gn::bench
