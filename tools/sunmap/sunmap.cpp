#include "tools/sunmap/sunmap.hpp"

#include <algorithm>

#include "tools/common/clip.hpp"
#include "tools/common/hidden_points.hpp"
#include "tools/common/large_tables.hpp"

namespace gn::tools {

namespace {

struct SkyCell {
  std::size_t index;  // in the column-order grid
  Vec3 u;
};

struct Extremes {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
};

Extremes extremes(const SceneInput& s) {
  Extremes e;
  if (s.PX.empty()) return e;
  const auto [x0, x1] = std::minmax_element(s.PX.begin(), s.PX.end());
  const auto [y0, y1] = std::minmax_element(s.PY.begin(), s.PY.end());
  const auto [z0, z1] = std::minmax_element(s.PZ.begin(), s.PZ.end());
  return {*x0, *x1, *y0, *y1, *z0, *z1};
}

void report(const StageReport& stage, std::string_view text) {
  if (stage) stage(text);
}

}  // namespace

SunmapResult sunmap(SunmapJob& job, const SunmapOptions& options, const StageReport& stage) {
  SceneInput& s = job.scene;
  const std::size_t np = s.PX.size();
  const bool free_points = !job.object_map;

  // Free points all at one height: level them and the scene to 0 together.
  Extremes ex = extremes(s);
  if (free_points && np > 0 && ex.zmax == ex.zmin && ex.zmin != 0) {
    std::fill(s.PZ.begin(), s.PZ.end(), 0.0);
    for (double& z : s.Z) z -= ex.zmin;
    ex.zmin = ex.zmax = 0;
  }
  if (options.shift) {
    report(stage, "Shifting ...");
    shift_points_off_edges(s.faces, s.X, s.Y, s.PX, s.PY);
  }
  // Points all at height 0 meet the plane z = 0 where they stand, in every direction.
  const bool fixed_positions = !free_points || (ex.zmin == 0 && ex.zmax == 0);
  if (free_points && np > 0 && ex.zmax == 0) report(stage, "Coordinates in plane Z=0 ...");

  // The clipped scene is read by every ray: on huge pages its table costs fewer page faults to
  // fill and fewer address-cache misses to read.
  std::vector<Triangle> tris;
  reserve_large(tris, 2 * (s.faces.size() / 3));
  if (free_points)
    clip_scene_below_points(s.faces, s.X, s.Y, s.Z, ex.zmin, tris);
  else
    clip_scene_at_height(s.faces, s.X, s.Y, s.Z, -1, tris);
  if (!free_points && np > 0) {
    const Extremes shifted = extremes(s);
    ex.xmin = shifted.xmin;
    ex.xmax = shifted.xmax;
    ex.ymin = shifted.ymin;
    ex.ymax = shifted.ymax;
  }

  report(stage, "Computing ...");
  const std::int32_t G = job.grid;
  const std::size_t g = static_cast<std::size_t>(G);
  const std::vector<double> centres = sky_cell_centres(G);
  SunmapResult result;
  result.grid.assign(g * g, -1);
  std::vector<SkyCell> cells;
  std::int64_t inside = 0, below = 0;
  for (std::size_t j = 0; j < g; ++j)
    for (std::size_t i = 0; i < g; ++i) {
      const double x = centres[i], y = centres[j];
      if (x * x + y * y > 1) continue;
      ++inside;
      const Vec3 u = sky_direction(x, y, options.projection);
      if (!free_points && below_true_horizon(u, job.frame_z)) {
        ++below;
        continue;
      }
      cells.push_back({i * g + j, u});
    }

  std::vector<std::int64_t> hidden(np, 0);
  if (np > 0) {
    // Embree finds the largest first hiders too: our own hierarchy is built only should Embree
    // fail to make its scene.
    const RayScene scene(tris, 0, RayScene::Hierarchy::WhenNeeded);
#pragma omp parallel
    {
      HiddenPointSearch search;
      std::vector<std::int32_t> first(np);
      std::vector<std::int64_t> my_hidden(np, 0);
      std::vector<double> qx, qy;
      if (!fixed_positions) {
        qx.resize(np);
        qy.resize(np);
      }
#pragma omp for schedule(dynamic, 4) nowait
      for (std::size_t c = 0; c < cells.size(); ++c) {
        const Vec3& u = cells[c].u;
        PlanePoints pts;
        if (fixed_positions) {
          pts = {s.PX,
                 s.PY,
                 free_points ? std::span<const double>(s.PZ) : std::span<const double>(),
                 ex.xmin,
                 ex.xmax,
                 ex.ymin,
                 ex.ymax};
        } else {
          for (std::size_t p = 0; p < np; ++p) {
            qx[p] = plane_x(s.PX[p], s.PZ[p], u);
            qy[p] = plane_y(s.PY[p], s.PZ[p], u);
          }
          const double xs[4] = {plane_x(ex.xmin, ex.zmin, u), plane_x(ex.xmax, ex.zmin, u),
                                plane_x(ex.xmin, ex.zmax, u), plane_x(ex.xmax, ex.zmax, u)};
          const double ys[4] = {plane_y(ex.ymin, ex.zmin, u), plane_y(ex.ymax, ex.zmin, u),
                                plane_y(ex.ymin, ex.zmax, u), plane_y(ex.ymax, ex.zmax, u)};
          pts = {qx,
                 qy,
                 s.PZ,
                 *std::min_element(xs, xs + 4),
                 *std::max_element(xs, xs + 4),
                 *std::min_element(ys, ys + 4),
                 *std::max_element(ys, ys + 4)};
        }
        result.grid[cells[c].index] = search.run(scene, pts, u, first);
        for (std::size_t p = 0; p < np; ++p) my_hidden[p] += first[p] != 0;
      }
#pragma omp critical
      for (std::size_t p = 0; p < np; ++p) hidden[p] += my_hidden[p];
    }
  } else {
    for (const SkyCell& c : cells) result.grid[c.index] = 0;
  }

  result.factors.resize(np);
  for (std::size_t p = 0; p < np; ++p)
    result.factors[p] =
        100.0 * static_cast<double>(inside - hidden[p] - below) / static_cast<double>(inside);
  return result;
}

}  // namespace gn::tools
