#include "tools/sunmap/sunmap.hpp"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "tools/common/clip.hpp"
#include "tools/common/hidden_points.hpp"
#include "tools/common/large_tables.hpp"
#include "tools/common/shared_bounds.hpp"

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

// Points cast together toward every direction that goes down Embree.
constexpr std::size_t kBlockPoints = 16;
// The table of the largest hider found per traced direction and group of points holds about
// this many numbers at most (1 MB).
constexpr std::size_t kGroupTable = std::size_t{1} << 18;

// Above HiddenPointSearch::kTraceRatio triangles per point the rays go down Embree; at or
// below kProbeRatio every direction is binned. Between them which search is faster depends on
// the scene and the machine (measured on towns of 10,000 to 100,000 triangles: the rays won
// from 2 to 4 triangles per point, the bins at 1 to 2), so kProbeDirections directions, at
// heights of the sun spread over the sky, are searched both ways first and timed. The rays go
// on when they took less than kTracedShare of the bins' time: on those towns the sampled
// directions took the bins 20-30 % longer than the bins' mean direction of the whole run, and
// the rays about their mean. The probe runs on one thread, but the bins gain less from more
// threads than the rays (each thread holds its own tables of images and cells, the rays share
// one scene): on eight threads the street town's bins ran 5.4 times as fast as on one, the rays
// 7.2 times, so on several threads the rays go on below kTracedShareParallel of the bins' time.
constexpr std::size_t kProbeRatio = 1;
constexpr std::size_t kProbeDirections = 3;
constexpr double kTracedShare = 0.7;
constexpr double kTracedShareParallel = 0.95;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The points of a direction with the largest hiders found and the largest hider of the points
// left out, one set for all threads. Hiders found often grow from point to point (neighbours
// meet neighbouring triangles), so points are added at the end, and only when their room of
// 2 kKept is full are they cut down to those above the kKept-th largest. A thread adds a
// block's points under the set's own lock; most blocks' hiders found are at most the one left
// out and take no lock.
struct Candidates {
  static constexpr std::size_t kKept = 24;
  struct Found {
    std::int32_t hider;
    std::uint32_t point;
  };
  // Room for 2 kKept, apart from the counts: untouched before the first add, so that the
  // threads, not the caller, fault its pages in.
  Found* kept = nullptr;
  std::size_t count = 0;
  std::int32_t left_out = 0;
  std::mutex busy;

  // Adds points p0 + p whose hiders found are hit[p] (0: none), taking the lock once for all.
  void add(std::span<const std::int32_t> hit, std::uint32_t p0) {
    const std::int32_t cut = std::atomic_ref(left_out).load(std::memory_order_relaxed);
    if (std::none_of(hit.begin(), hit.end(), [&](std::int32_t h) { return h > cut; })) return;
    const std::lock_guard lock(busy);
    for (std::size_t p = 0; p < hit.size(); ++p)
      add_locked(hit[p], p0 + static_cast<std::uint32_t>(p));
  }

 private:
  void add_locked(std::int32_t h, std::uint32_t p) {
    const std::atomic_ref shared_cut(left_out);  // read by threads outside the lock
    std::int32_t cut = shared_cut.load(std::memory_order_relaxed);
    if (h <= cut) return;
    if (count == 2 * kKept) {
      std::nth_element(kept, kept + kKept - 1, kept + count,
                       [](const Found& a, const Found& b) { return a.hider > b.hider; });
      cut = std::max(cut, kept[kKept - 1].hider);
      shared_cut.store(cut, std::memory_order_relaxed);
      // Those equal to the cut go too: left_out covers them.
      count = static_cast<std::size_t>(
          std::partition(kept, kept + count, [&](const Found& f) { return f.hider > cut; }) -
          kept);
      if (h <= cut) return;
    }
    kept[count++] = {h, p};
  }
};

// Directions (numbers of cells) ordered ring by ring of the chart from its rim inward, a ring
// of one cell's width at a time, around each ring by azimuth, every other ring the other way.
// centres are the chart's cell centres along either axis.
void order_by_rings(std::vector<std::size_t>& dirs, const std::vector<SkyCell>& cells,
                    const std::vector<double>& centres) {
  const std::size_t g = centres.size();
  struct Key {
    std::int64_t ring;
    double turn;
  };
  std::vector<Key> keys(cells.size());
  for (const std::size_t d : dirs) {
    const double x = centres[cells[d].index / g], y = centres[cells[d].index % g];
    const auto ring = static_cast<std::int64_t>(std::hypot(x, y) * static_cast<double>(g) / 2);
    const double angle = std::atan2(y, x);
    keys[d] = {-ring, ring % 2 == 0 ? angle : -angle};
  }
  std::stable_sort(dirs.begin(), dirs.end(), [&](std::size_t a, std::size_t b) {
    return keys[a].ring < keys[b].ring || (keys[a].ring == keys[b].ring && keys[a].turn < keys[b].turn);
  });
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
  // Points all at height 0 meet the plane z = 0 where they stand, in every direction.
  const bool fixed_positions = !free_points || (ex.zmin == 0 && ex.zmax == 0);

  // The clipped scene is read by every ray: on huge pages its table costs fewer page faults to
  // fill and fewer address-cache misses to read.
  std::vector<Triangle> tris;
  reserve_large(tris, 2 * (s.faces.size() / 3));
  if (free_points)
    clip_scene_below_points(s.faces, s.X, s.Y, s.Z, ex.zmin, tris);
  else
    clip_scene_at_height(s.faces, s.X, s.Y, s.Z, -1, tris);
  // Where a block of points at a time is cast toward the directions Embree takes, Embree's
  // scene is made on a thread of its own while the points are shifted off edges (only their
  // plan positions move, the triangles are clipped already); not on one thread, which a build
  // beside the caller would exceed. Our own hierarchy is built only should Embree fail to make
  // its scene. A job that only bins needs no ray scene.
  bool by_points = np > 0 && tris.size() > HiddenPointSearch::kTraceRatio * np;
  const bool probe = np > 0 && !by_points && tris.size() > kProbeRatio * np;
  std::optional<RayScene> traced_scene;
  if (by_points || probe) {
    traced_scene.emplace(tris, 0, RayScene::Hierarchy::WhenNeeded);
    if (omp_get_max_threads() > 1) traced_scene->build_in_background();
  }
  if (options.shift) {
    report(stage, "Shifting ...");
    shift_points_off_edges(s.faces, s.X, s.Y, s.PX, s.PY);
  }
  if (free_points && np > 0 && ex.zmax == 0) report(stage, "Coordinates in plane Z=0 ...");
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
    // The images of points p0 .. p0 + n - 1 along u (into qx, qy where they move with u).
    const auto plane_points = [&](const Vec3& u, std::size_t p0, std::size_t n,
                                  std::vector<double>& qx, std::vector<double>& qy) {
      const std::span<const double> pz =
          free_points ? std::span<const double>(s.PZ).subspan(p0, n) : std::span<const double>();
      if (fixed_positions)
        return PlanePoints{std::span<const double>(s.PX).subspan(p0, n),
                           std::span<const double>(s.PY).subspan(p0, n),
                           pz,
                           ex.xmin,
                           ex.xmax,
                           ex.ymin,
                           ex.ymax};
      for (std::size_t p = 0; p < n; ++p) {
        qx[p] = plane_x(s.PX[p0 + p], s.PZ[p0 + p], u);
        qy[p] = plane_y(s.PY[p0 + p], s.PZ[p0 + p], u);
      }
      const double xs[4] = {plane_x(ex.xmin, ex.zmin, u), plane_x(ex.xmax, ex.zmin, u),
                            plane_x(ex.xmin, ex.zmax, u), plane_x(ex.xmax, ex.zmax, u)};
      const double ys[4] = {plane_y(ex.ymin, ex.zmin, u), plane_y(ex.ymax, ex.zmin, u),
                            plane_y(ex.ymin, ex.zmax, u), plane_y(ex.ymax, ex.zmax, u)};
      return PlanePoints{std::span<const double>(qx).first(n),
                         std::span<const double>(qy).first(n),
                         pz,
                         *std::min_element(xs, xs + 4),
                         *std::max_element(xs, xs + 4),
                         *std::min_element(ys, ys + 4),
                         *std::max_element(ys, ys + 4)};
    };
    // Between kProbeRatio and kTraceRatio triangles per point: the same directions searched
    // both ways, each over all points (the verdicts and first hiders are the same either way,
    // so only the time tells them apart).
    if (probe) {
      std::vector<std::size_t> traceable;
      for (std::size_t c = 0; c < cells.size(); ++c)
        if (traced_scene->traces(cells[c].u)) traceable.push_back(c);
      order_by_rings(traceable, cells, centres);
      HiddenPointSearch search;
      std::vector<std::int32_t> first(np), hints(np);
      std::vector<double> qx(fixed_positions ? 0 : np), qy(qx.size());
      // Embree's scene made before the clock starts, as it is for the rays of a traced job.
      traced_scene->occluded(nullptr, nullptr, nullptr, 0, {0, 0, 1}, first.data(), false);
      double binned_s = 0, traced_s = 0;
      for (std::size_t k = 0; k < kProbeDirections && !traceable.empty(); ++k) {
        const std::size_t at = (2 * k + 1) * traceable.size() / (2 * kProbeDirections);
        // Both searches timed as they run, with the hints the direction before leaves: the
        // hiders toward the neighbour before it in ring order, found before the clock starts
        // (which also makes the binned search's tables, once per thread in a binned job).
        std::fill(hints.begin(), hints.end(), 0);
        if (at > 0) {
          const Vec3& w = cells[traceable[at - 1]].u;
          search.run(tris, plane_points(w, 0, np, qx, qy), w, hints);
        }
        const Vec3& u = cells[traceable[at]].u;
        auto t0 = std::chrono::steady_clock::now();
        search.run(tris, plane_points(u, 0, np, qx, qy), u, first, hints);
        binned_s += seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        const bool thin = traced_scene->thin(u);
        for (std::size_t p0 = 0; p0 < np; p0 += kBlockPoints) {
          const std::size_t n = std::min(kBlockPoints, np - p0);
          const PlanePoints pts = plane_points(u, p0, n, qx, qy);
          const std::span<std::int32_t> hit = std::span(first).subspan(p0, n);
          std::copy_n(hints.begin() + static_cast<std::ptrdiff_t>(p0), n, hit.begin());
          if (!search.occluded(*traced_scene, pts, u, thin, hit))
            search.mark(*traced_scene, pts, u, hit);
        }
        traced_s += seconds_since(t0);
      }
      by_points =
          traced_s < (omp_get_max_threads() > 1 ? kTracedShareParallel : kTracedShare) * binned_s;
      if (!by_points) traced_scene.reset();
    }
    // Where the rays go down Embree, a block of points at a time is cast toward every such
    // direction: the triangles and nodes about a point stay in the caches over its directions.
    // The other directions (all of them where the scene has few triangles per point, else
    // those too steep for Embree's padding) are searched over all points at once.
    std::vector<std::size_t> traced, binned;
    for (std::size_t c = 0; c < cells.size(); ++c)
      (by_points && traced_scene->traces(cells[c].u) ? traced : binned).push_back(c);
    // A block's points go toward neighbouring directions in turn: each point's hider is tested
    // first toward the next.
    order_by_rings(traced, cells, centres);
    // The lowest directions first: their images are the longest and cover the most cells, so
    // the threads end together on the short ones. They go ring by ring of the chart, around
    // each ring one way and the next ring back, so that the directions a thread takes in turn
    // are neighbours, hidden mostly by the same triangles: each point's last hider is tested
    // first.
    order_by_rings(binned, cells, centres);
    // Whether a traced direction's rays also go through the far halves (see RayScene::thin),
    // worked out by the threads first.
    std::vector<unsigned char> thin(traced.size());
    const std::size_t blocks = (np + kBlockPoints - 1) / kBlockPoints;
    // Where blocks are few for the threads, each block's directions are split in parts, so that
    // no thread is left with much work while the others wait.
    const std::size_t parts = std::clamp<std::size_t>(
        32 * static_cast<std::size_t>(omp_get_max_threads()) / blocks, 1,
        std::max<std::size_t>(traced.size(), 1));
    // Per traced direction, the points with the largest hiders found (the candidates for the
    // direction's largest first hider) and the largest hider left out. One set for all threads,
    // not one a thread: at grid 100 those took 3 MB a thread.
    std::vector<Candidates> found(traced.size());
    const std::unique_ptr<Candidates::Found[]> kept(
        new Candidates::Found[2 * Candidates::kKept * traced.size()]);
    for (std::size_t i = 0; i < traced.size(); ++i)
      found[i].kept = &kept[2 * Candidates::kKept * i];
    // Per traced direction and group of points, the largest hider found in the group: should
    // the candidates fall short, only the groups whose hiders may give a larger first hider are
    // searched again. Groups are whole blocks, as many as keep the table within kGroupTable.
    const std::size_t group = kBlockPoints * (np * traced.size() / (kBlockPoints * kGroupTable) + 1);
    const std::size_t groups = traced.empty() ? 0 : (np + group - 1) / group;
    std::vector<std::int32_t> group_hider(traced.size() * groups, 0);
    // A thread takes a run of neighbouring directions at a time, a few runs each.
    const int binned_chunk = static_cast<int>(std::clamp<std::size_t>(
        binned.size() / (16 * static_cast<std::size_t>(omp_get_max_threads())), 1, 32));
#pragma omp parallel
    {
      HiddenPointSearch search;
      std::vector<std::int32_t> first(binned.empty() ? kBlockPoints : np);
      std::vector<double> qx(fixed_positions ? 0 : first.size());
      std::vector<double> qy(qx.size());
      std::vector<std::int64_t> my_hidden(binned.empty() ? 0 : np, 0);
      std::vector<std::int32_t> hints(my_hidden.size(), 0);  // each point's last hider
      // A pass over every group of normals a traced direction: thousands of them at grid 100.
      if (!traced.empty()) {
#pragma omp for schedule(dynamic, 64)
        for (std::size_t i = 0; i < traced.size(); ++i)
          thin[i] = traced_scene->thin(cells[traced[i]].u);
      }
#pragma omp for schedule(dynamic, binned_chunk) nowait
      for (std::size_t i = 0; i < binned.size(); ++i) {
        const Vec3& u = cells[binned[i]].u;
        const PlanePoints pts = plane_points(u, 0, np, qx, qy);
        result.grid[cells[binned[i]].index] = traced_scene
                                                  ? search.run(*traced_scene, pts, u, first, hints)
                                                  : search.run(tris, pts, u, first, hints);
        for (std::size_t p = 0; p < np; ++p) {
          my_hidden[p] += first[p] != 0;
          if (first[p] != 0) hints[p] = first[p];
        }
      }
      // The directions traced through Embree, if any (the same for every thread: no thread
      // meets the barriers below alone).
      if (!traced.empty()) {
        const RayScene& scene = *traced_scene;
#pragma omp for schedule(dynamic, 1)
        for (std::size_t item = 0; item < blocks * parts; ++item) {
          const std::size_t b = item / parts, part = item % parts;
          const std::size_t p0 = b * kBlockPoints, n = std::min(kBlockPoints, np - p0);
          const std::span<std::int32_t> hit = std::span(first).first(n);
          std::fill(hit.begin(), hit.end(), 0);  // each hider is the next direction's hint
          std::int64_t count[kBlockPoints] = {};
          // Each block starts its run of directions at a place of its own and goes around:
          // blocks taken side by side do not queue for one direction's candidates.
          const std::size_t i0 = part * traced.size() / parts;
          const std::size_t len = (part + 1) * traced.size() / parts - i0;
          for (std::size_t j = 0; j < len; ++j) {
            const std::size_t i = i0 + (j + b * 97) % len;
            const Vec3& u = cells[traced[i]].u;
            const PlanePoints pts = plane_points(u, p0, n, qx, qy);
            if (!search.occluded(scene, pts, u, thin[i] != 0, hit))
              search.mark(scene, pts, u, hit);  // down our own hierarchy
            for (std::size_t p = 0; p < n; ++p) count[p] += hit[p] != 0;
            found[i].add(hit, static_cast<std::uint32_t>(p0));
            raise_to(std::atomic_ref(group_hider[i * groups + p0 / group]),
                     *std::max_element(hit.begin(), hit.end()));
          }
          for (std::size_t p = 0; p < n; ++p) {
#pragma omp atomic
            hidden[p0 + p] += count[p];
          }
        }
        // The largest first hider of each traced direction, from its candidates; should a hider
        // left out be larger than what they give, from the groups of points whose hiders found
        // are (over all points should Embree fail).
        std::vector<double> cx, cy, cz;
        std::vector<std::int32_t> cf;
        std::vector<std::size_t> order;
#pragma omp for schedule(dynamic, 4) nowait
        for (std::size_t i = 0; i < traced.size(); ++i) {
          const Vec3& u = cells[traced[i]].u;
          cx.clear();
          cy.clear();
          cz.clear();
          cf.clear();
          const Candidates& c = found[i];
          const std::int32_t left_out = c.left_out;
          for (std::size_t j = 0; j < c.count; ++j) {
            const std::uint32_t p = c.kept[j].point;
            cx.push_back(free_points ? plane_x(s.PX[p], s.PZ[p], u) : s.PX[p]);
            cy.push_back(free_points ? plane_y(s.PY[p], s.PZ[p], u) : s.PY[p]);
            if (free_points) cz.push_back(s.PZ[p]);
            cf.push_back(c.kept[j].hider);
          }
          const PlanePoints pts{cx, cy, cz, ex.xmin, ex.xmax, ex.ymin, ex.ymax};
          std::int32_t last = search.largest_first(scene, pts, u, cf);
          if (last >= 0 && left_out > last) {
            // The groups whose hiders found exceed the largest first hider so far, the largest
            // first, searched again until the rest cannot exceed it.
            const std::int32_t* hiders = &group_hider[i * groups];
            order.clear();
            for (std::size_t g = 0; g < groups; ++g)
              if (hiders[g] > last) order.push_back(g);
            std::sort(order.begin(), order.end(),
                      [&](std::size_t a, std::size_t b) { return hiders[a] > hiders[b]; });
            first.resize(std::max(first.size(), group));
            qx.resize(fixed_positions ? 0 : first.size());
            qy.resize(qx.size());
            for (const std::size_t g : order) {
              if (hiders[g] <= last) break;
              const std::size_t p0 = g * group, n = std::min(group, np - p0);
              const PlanePoints part = plane_points(u, p0, n, qx, qy);
              const std::span<std::int32_t> hit = std::span(first).first(n);
              const std::int32_t part_last =
                  scene.occluded(part.qx.data(), part.qy.data(),
                                 part.z.empty() ? nullptr : part.z.data(), n, u, hit.data(),
                                 thin[i] != 0)
                      ? search.largest_first(scene, part, u, hit)
                      : -1;
              if (part_last < 0) {
                last = -1;
                break;
              }
              last = std::max(last, part_last);
            }
          }
          if (last < 0) {  // Embree could not make its scene
            first.resize(np);
            qx.resize(fixed_positions ? 0 : np);
            qy.resize(qx.size());
            last = search.run(scene, plane_points(u, 0, np, qx, qy), u, first);
          }
          result.grid[cells[traced[i]].index] = last;
        }
      }
#pragma omp critical
      for (std::size_t p = 0; p < my_hidden.size(); ++p) hidden[p] += my_hidden[p];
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
