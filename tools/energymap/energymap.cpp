#include "tools/energymap/energymap.hpp"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "tools/common/clip.hpp"
#include "tools/common/geometry.hpp"
#include "tools/common/hidden_points.hpp"

namespace gn::energymap {

namespace {

constexpr double kPi = std::numbers::pi;
// Points go in chunks of at most this many (a compact patch of the map): a task is one chunk
// over every step of a batch. The verdict of a point does not depend on the chunking or on
// the thread that computes it.
constexpr std::size_t kMaxChunk = 256;
constexpr std::size_t kMinChunk = 16;
// Chunks per thread, so that tasks of unequal length even out.
constexpr std::size_t kChunksPerThread = 8;
// Points searched in one call for a sun too low for the traced rays: such a call bins every
// triangle, so it takes many points at once, but a bounded number (its tables grow with them).
constexpr std::size_t kLowPiece = std::size_t{1} << 14;
// The slope (|ux| + |uy|) / uz of the sun that a low sun's points are first cast toward: as
// low as the traced rays go, with room for rounding.
constexpr double kProbeSlope = 0.9 * tools::RayScene::kMaxSlope;
// Shadow flags held at once (steps x points), bounding a batch of steps when the evolution
// records need them, and the low suns of a batch, whose flags are computed first. Every
// batch is one parallel region, which ends in a join that waits for all threads; on a busy
// desktop each join costs scheduler time slices, not microseconds: a batch therefore takes
// as many steps as the bounds allow, and a region starts no more threads than its work
// warrants.
constexpr std::size_t kBatchFlags = std::size_t{1} << 22;
// Work of a region, in point and triangle visits (a direction visits each once or so), that
// is worth one more thread: about a millisecond.
constexpr std::size_t kWorkPerThread = std::size_t{1} << 18;
constexpr std::size_t kMaxBatchSteps = std::size_t{1} << 15;
// Steps walked into one batch, dark ones included (polar nights light nothing).
constexpr std::size_t kMaxBatchWalk = std::size_t{1} << 16;
// Triangles kept to try first (slots of the day x points): 16 MB.
constexpr std::size_t kHintEntries = std::size_t{1} << 22;

// One examined time step. The sun's path alone decides which steps are examined, so the
// steps are known before any shadow is computed.
struct Step {
  std::int32_t j, k;
  double day, hour;
  bool lit;           // sun up and, for an object map, in front of the surface
  double irradiance;  // kW/m2 on the receiver, when lit
  tools::Vec3 sun;    // in the frame of the points, when lit
};

// Walks the examined steps in order: every step of a day until the first step with the sun
// below the horizon after it has risen, which ends the day.
class StepWalker {
 public:
  explicit StepWalker(const Job& job)
      : job_(job),
        object_(job.isobj == 1),
        slat_(std::sin(job.latitude * kPi / 180)),
        clat_(std::cos(job.latitude * kPi / 180)),
        pressure_(101.3 * std::exp(-job.altitude / 8200)),
        dt_((job.hour2 - job.hour1) / job.nbg1) {}

  double tday() const { return tday_; }

  bool next(Step& st) {
    if (k_ > job_.nbg1 || day_over_) start_day();
    if (j_ > job_.nbg2) return false;
    st = {static_cast<std::int32_t>(j_), static_cast<std::int32_t>(k_), d_,
          job_.hour1 + static_cast<double>(k_ - 1) * dt_ + dt_ / 2, false, 0, {}};
    ++k_;
    const double H = (st.hour - 12) * kPi / 12;
    const double sx = -cd_ * std::sin(H);
    const double sy = sd_ * clat_ - cd_ * std::cos(H) * slat_;
    const double sz = cd_ * std::cos(H) * clat_ + sd_ * slat_;
    if (sz < 1e-6) {
      day_over_ = risen_;
      return true;
    }
    risen_ = true;
    tday_ += dt_;
    const double len = std::sqrt(sx * sx + sy * sy + sz * sz);
    const double ux = sx / len, uy = sy / len, uz = sz / len;
    const double m = (pressure_ / 101.3) / uz;
    const double I = 1.38 * std::pow(0.7, m);
    tools::Vec3 u{ux, uy, uz};
    if (object_) {
      const auto& A = job_.axes;
      u = {A[0] * ux + A[1] * uy + A[2] * uz, A[3] * ux + A[4] * uy + A[5] * uz,
           A[6] * ux + A[7] * uy + A[8] * uz};
    }
    if (u.z > 0) {
      st.lit = true;
      st.irradiance = object_ ? I * u.z : I;
      st.sun = u;
    }
    return true;
  }

 private:
  void start_day() {
    ++j_;
    k_ = 1;
    risen_ = day_over_ = false;
    d_ = static_cast<double>(job_.day1) + static_cast<double>(j_ - 1) +
         (job_.icut == 12 ? 182.5 : 0.0);
    const double delta = 23.5 * std::sin(2 * kPi * (d_ - 273.75) / 365) * kPi / 180;
    sd_ = std::sin(delta);
    cd_ = std::cos(delta);
  }

  const Job& job_;
  bool object_;
  double slat_, clat_, pressure_, dt_;
  // Wider than the counts they run to, so that the step after the last one never wraps.
  std::int64_t j_ = 0, k_ = 1;
  bool risen_ = false, day_over_ = true;
  double d_ = 0, sd_ = 0, cd_ = 0, tday_ = 0;
};

struct Box {
  double x0, x1, y0, y1;
};

Box box_of(std::span<const double> xs, std::span<const double> ys) {
  Box b{xs[0], xs[0], ys[0], ys[0]};
  for (std::size_t i = 1; i < xs.size(); ++i) {
    b.x0 = std::min(b.x0, xs[i]);
    b.x1 = std::max(b.x1, xs[i]);
    b.y0 = std::min(b.y0, ys[i]);
    b.y1 = std::max(b.y1, ys[i]);
  }
  return b;
}

// The points in the order of a Morton curve over their plan box: a chunk of that order is a
// compact patch of the map, whose rays meet the same few triangles step after step.
std::vector<std::uint32_t> patch_order(std::span<const double> px, std::span<const double> py) {
  const std::size_t np = px.size();
  std::vector<std::uint32_t> order(np);
  for (std::size_t i = 0; i < np; ++i) order[i] = static_cast<std::uint32_t>(i);
  if (np < 2) return order;
  const Box b = box_of(px, py);
  // Halves first: a box spanning the whole range of doubles has no finite width.
  const double wx = b.x1 / 2 - b.x0 / 2, wy = b.y1 / 2 - b.y0 / 2;
  const auto cell = [](double v, double v0, double w) -> std::uint32_t {
    const double t = w > 0 ? (v / 2 - v0 / 2) / w * 65535.0 : 0.0;
    return t > 0 && t < 65536.0 ? static_cast<std::uint32_t>(t) : t >= 65536.0 ? 65535u : 0u;
  };
  const auto spread = [](std::uint32_t v) {
    v = (v | (v << 8)) & 0x00FF00FFu;
    v = (v | (v << 4)) & 0x0F0F0F0Fu;
    v = (v | (v << 2)) & 0x33333333u;
    return (v | (v << 1)) & 0x55555555u;
  };
  std::vector<std::uint64_t> keys(np);
  for (std::size_t i = 0; i < np; ++i) {
    const std::uint32_t code = spread(cell(px[i], b.x0, wx)) | (spread(cell(py[i], b.y0, wy)) << 1);
    keys[i] = (std::uint64_t{code} << 32) | i;
  }
  std::sort(keys.begin(), keys.end());
  for (std::size_t i = 0; i < np; ++i) order[i] = static_cast<std::uint32_t>(keys[i]);
  return order;
}

// A lit step as the shading takes it: the sun, the step's slot of the day and the energy an
// unshaded point receives in the step.
struct SunStep {
  tools::Vec3 u;
  std::uint32_t slot;
  double energy;
};

// Shadows of the points for many sun directions at once, added to the points' sums. Object
// maps test the points' own x, y (they lie at height 0 of the surface frame, below every
// clipped triangle); free points meet z = 0 along the sun and are compared with the
// triangle's height there.
//
// A point hidden at a step is, at the same time of the next day (the sun a fraction of a
// degree away), most often hidden by the same triangle: each point keeps, per slot of the
// day, the triangle that last hid it there and tries it first. The exact image test decides,
// so a point it hides is hidden; only the others are searched. The verdicts are those of the
// search alone; only the work changes.
class Shading {
 public:
  Shading(const tools::RayScene& scene, std::span<const double> px, std::span<const double> py,
          std::span<const double> pz, bool object, std::uint32_t slots)
      : tris_(scene.triangles()),
        scene_(scene),
        traced_scene_(scene_.traces({0, 0, 1})),
        free_(!object),
        slots_(slots),
        threads_(static_cast<std::size_t>(omp_get_max_threads())) {
    order_ = patch_order(px, py);
    const std::size_t np = px.size();
    px_.resize(np);
    py_.resize(np);
    pz_.resize(np);
    for (std::size_t i = 0; i < np; ++i) {
      px_[i] = px[order_[i]];
      py_[i] = py[order_[i]];
      pz_[i] = pz[order_[i]];
    }
    hints_.assign(std::size_t{slots} * np, 0);
    sunny_.assign(np, 0.0);
    energy_.assign(np, 0.0);
    const std::size_t per_thread =
        (np + threads_.size() * kChunksPerThread - 1) / (threads_.size() * kChunksPerThread);
    chunk_ = std::clamp(per_thread, kMinChunk, kMaxChunk);
  }

  // Whether the sun is too low for the traced rays: its points are then binned against every
  // triangle.
  // Point i of patch order is point order()[i] of the input.
  std::span<const std::uint32_t> order() const { return order_; }
  // The sums so far, in input order.
  void sums(std::span<double> sunny, std::span<double> energy) const {
    for (std::size_t i = 0; i < order_.size(); ++i) {
      sunny[order_[i]] = sunny_[i];
      energy[order_[i]] = energy_[i];
    }
  }

  bool low(const tools::Vec3& u) const { return traced_scene_ && !scene_.traces(u); }

  // Adds the steps' hours of sun (dt each) and energy to the points' sums where the points are
  // not shaded, each point its steps in step order; flags, when not empty, get the flags
  // (flags[s * np + i] = 1 when point i in patch order is shaded at step s, a byte a flag).
  // The sums and flags are held in patch order, so that no two threads write to one cache
  // line at every step.
  //
  // The low suns come first, a task for one slot's low steps over a large piece of the points
  // (binning costs as much for few points as for many); then a task is a chunk of points over
  // every step, in step order: the chunk's rays meet the same few triangles step after step.
  // A join parts the two, so that both keep their hints in the slots' rows.
  void run(std::span<const SunStep> steps, double dt, std::span<std::uint8_t> flags) {
    const std::size_t np = px_.size();
    const std::size_t chunk = chunk_;
    const std::size_t nchunk = (np + chunk - 1) / chunk;
    // The low steps by slot, each slot's in step order.
    low_of_.assign(steps.size(), kNone);
    by_slot_.assign(slots_ + 1, 0);
    std::uint32_t nlow = 0;
    for (std::size_t s = 0; s < steps.size(); ++s)
      if (low(steps[s].u)) {
        low_of_[s] = nlow++;
        ++by_slot_[steps[s].slot + 1];
      }
    for (std::uint32_t g = 0; g < slots_; ++g) by_slot_[g + 1] += by_slot_[g];
    low_steps_.resize(nlow);
    pos_.assign(by_slot_.begin(), by_slot_.end() - 1);
    for (std::size_t s = 0; s < steps.size(); ++s)
      if (low_of_[s] != kNone) low_steps_[pos_[steps[s].slot]++] = static_cast<std::uint32_t>(s);
    low_slots_.clear();
    for (std::uint32_t g = 0; g < slots_; ++g)
      if (by_slot_[g + 1] > by_slot_[g]) low_slots_.push_back(g);
    low_flags_.assign(std::size_t{nlow} * np, 0);

    const std::size_t work = steps.size() * (np + tris_.size());
    const std::size_t wanted = std::max<std::size_t>(1, work / kWorkPerThread);
    const int nthreads = static_cast<int>(std::min({nchunk, threads_.size(), wanted}));
    // A low task: one slot's low steps for a piece of the points.
    const std::size_t npiece = (np + kLowPiece - 1) / kLowPiece;
    const auto nlow_tasks = static_cast<std::int64_t>(low_slots_.size() * npiece);
#pragma omp parallel num_threads(nthreads)
    {
      PerThread& w = threads_[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(dynamic, 1)
      for (std::int64_t l = 0; l < nlow_tasks; ++l) {
        const std::uint32_t g = low_slots_[static_cast<std::size_t>(l) / npiece];
        const std::size_t i0 = static_cast<std::size_t>(l) % npiece * kLowPiece;
        const std::size_t n = std::min(kLowPiece, np - i0);
        for (std::uint32_t e = by_slot_[g]; e < by_slot_[g + 1]; ++e) {
          const std::uint32_t s = low_steps_[e];
          shade(w, steps[s].u, i0, n, &hints_[std::size_t{g} * np + i0],
                &low_flags_[low_of_[s] * np + i0], true);
        }
      }
#pragma omp for schedule(dynamic, 1)
      for (std::int64_t c = 0; c < static_cast<std::int64_t>(nchunk); ++c) {
        const std::size_t i0 = static_cast<std::size_t>(c) * chunk;
        const std::size_t n = std::min(chunk, np - i0);
        w.flag.resize(n);
        for (std::size_t s = 0; s < steps.size(); ++s) {
          const SunStep& st = steps[s];
          const std::uint8_t* f = w.flag.data();
          if (low_of_[s] != kNone)
            f = &low_flags_[low_of_[s] * np + i0];
          else
            shade(w, st.u, i0, n, &hints_[std::size_t{st.slot} * np + i0], w.flag.data());
          if (!flags.empty()) std::copy_n(f, n, &flags[s * np + i0]);
          for (std::size_t i = 0; i < n; ++i) {
            if (f[i]) continue;
            sunny_[i0 + i] += dt;
            energy_[i0 + i] += st.energy;
          }
        }
      }
    }
  }

 private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  struct PerThread {
    tools::HiddenPointSearch search;
    std::vector<double> qx, qy, rx, ry, rz;
    std::vector<std::uint32_t> rest;
    std::vector<std::int32_t> hidden;
    std::vector<std::uint8_t> flag;  // a chunk's flags at one step
    // Images of the triangles tried first, along the direction of the current call.
    tools::TriangleImageCache tried;
  };

  // The flags of points i0 .. i0 + n - 1 (patch order) along u into flag[0 .. n): each point
  // hidden by its hint, the others searched; the hints become the hiders found. A sun too low
  // for the traced rays first takes, for the points left, the hiders that rays toward a sun
  // just high enough to trace meet (the walls that hide a point from a low sun mostly hide it
  // from one a little higher): tried like hints, they leave few points to bin.
  void shade(PerThread& w, const tools::Vec3& u, std::size_t i0, std::size_t n, std::int32_t* hint,
             std::uint8_t* flag, bool low_sun = false) {
    w.qx.resize(n);
    w.qy.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      w.qx[i] = free_ ? tools::plane_x(px_[i0 + i], pz_[i0 + i], u) : px_[i0 + i];
      w.qy[i] = free_ ? tools::plane_y(py_[i0 + i], pz_[i0 + i], u) : py_[i0 + i];
    }
    w.tried.restart();
    w.rest.clear();
    for (std::size_t i = 0; i < n; ++i) {
      flag[i] = 1;
      if (!hides(w, hint[i], u, i0 + i, w.qx[i], w.qy[i]))
        w.rest.push_back(static_cast<std::uint32_t>(i));
    }
    if (low_sun) probe(w, u, i0, hint);
    for (std::size_t r0 = 0; r0 < w.rest.size(); r0 += kLowPiece) {
      const std::size_t nr = std::min(kLowPiece, w.rest.size() - r0);
      const std::uint32_t* rest = &w.rest[r0];
      w.rx.resize(nr);
      w.ry.resize(nr);
      w.rz.resize(nr);
      for (std::size_t r = 0; r < nr; ++r) {
        w.rx[r] = w.qx[rest[r]];
        w.ry[r] = w.qy[rest[r]];
        w.rz[r] = pz_[i0 + rest[r]];
      }
      tools::PlanePoints pts;
      pts.qx = w.rx;
      pts.qy = w.ry;
      if (free_) pts.z = w.rz;
      const Box b = box_of(pts.qx, pts.qy);
      pts.bx0 = b.x0;
      pts.bx1 = b.x1;
      pts.by0 = b.y0;
      pts.by1 = b.y1;
      w.hidden.resize(nr);
      w.search.mark(scene_, pts, u, w.hidden);
      for (std::size_t r = 0; r < nr; ++r) {
        flag[rest[r]] = w.hidden[r] != 0 ? 1 : 0;
        hint[rest[r]] = w.hidden[r];
      }
    }
  }

  // Whether triangle k (1-based, 0 none) hides point i (patch order, image x, y along u): the
  // exact image test, the image made once per step and thread.
  bool hides(PerThread& w, std::int32_t k, const tools::Vec3& u, std::size_t i, double x,
             double y) const {
    if (k == 0) return false;
    const tools::TriangleImage* im = w.tried.get(tris_, static_cast<std::size_t>(k - 1), u);
    return im != nullptr && im->hides(x, y, free_, pz_[i]);
  }

  // Rays of the points in w.rest toward the low sun u raised to kProbeSlope; a point that the
  // triangle they meet hides along u leaves w.rest, with that triangle as its hint.
  void probe(PerThread& w, const tools::Vec3& u, std::size_t i0, std::int32_t* hint) {
    const std::size_t nr = w.rest.size();
    if (nr == 0) return;
    const double slope = (std::abs(u.x) + std::abs(u.y)) / u.z;
    tools::Vec3 v{u.x, u.y, u.z * slope / kProbeSlope};
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    v = {v.x / len, v.y / len, v.z / len};
    if (!scene_.traces(v)) return;
    w.rx.resize(nr);
    w.ry.resize(nr);
    w.rz.resize(nr);
    for (std::size_t r = 0; r < nr; ++r) {
      const std::size_t i = i0 + w.rest[r];
      w.rx[r] = free_ ? tools::plane_x(px_[i], pz_[i], v) : px_[i];
      w.ry[r] = free_ ? tools::plane_y(py_[i], pz_[i], v) : py_[i];
      w.rz[r] = pz_[i];
    }
    w.hidden.resize(nr);
    if (!scene_.occluded(w.rx.data(), w.ry.data(), free_ ? w.rz.data() : nullptr, nr, v,
                         w.hidden.data()))
      return;
    std::size_t kept = 0;
    for (std::size_t r = 0; r < nr; ++r) {
      const std::uint32_t i = w.rest[r];
      if (hides(w, w.hidden[r], u, i0 + i, w.qx[i], w.qy[i])) {
        hint[i] = w.hidden[r];
        continue;
      }
      w.rest[kept++] = i;
    }
    w.rest.resize(kept);
  }

  std::span<const tools::Triangle> tris_;
  const tools::RayScene& scene_;
  bool traced_scene_;                   // some direction's rays go to Embree
  std::vector<std::uint32_t> order_;    // patch order -> input order
  std::vector<double> px_, py_, pz_;    // the points in patch order
  std::vector<double> sunny_, energy_;  // their sums
  bool free_;
  std::uint32_t slots_;
  std::size_t chunk_ = kMaxChunk;
  std::vector<std::int32_t> hints_;  // per slot and point (patch order): 1-based triangle, 0 none
  // The batch's low suns: each step's place among them (kNone for the others), the low steps
  // by slot, the slots that have some, and their flags (per low step, in patch order).
  std::vector<std::uint32_t> low_of_, by_slot_, pos_, low_steps_, low_slots_;
  std::vector<std::uint8_t> low_flags_;
  std::vector<PerThread> threads_;
};

}  // namespace

Result compute(const Job& job, const Options& options, EvolutionSink* sink) {
  const tools::SceneInput& sc = job.scene;
  const std::span<const double> pz = sc.PZ;
  const std::size_t np = pz.size();
  // With no point the cut height is free: 0 keeps the scene as it is.
  const double zlow = np ? *std::min_element(pz.begin(), pz.end()) : 0.0;
  std::vector<tools::Triangle> tris;
  if (job.isobj != 0)
    tools::clip_scene_at_height(sc.faces, sc.X, sc.Y, sc.Z, -1.0, tris);
  else
    tools::clip_scene_below_points(sc.faces, sc.X, sc.Y, sc.Z, zlow, tris);
  // Embree's quick build: most rays are settled by their hints before they are cast, and at a
  // million triangles the build costs more than the rays and holds 100 MB more. Where every
  // search of a chunk of points traces its rays, the scene is made while the points are moved
  // off edges (only their plan positions move) and the first tasks start; not on one thread,
  // which such a build beside the caller would exceed.
  tools::RayScene scene(tris, 0, tools::RayScene::Hierarchy::WhenNeeded,
                        tools::RayScene::Build::Quick);
  if (np && tris.size() > tools::HiddenPointSearch::kMarkRatio * kMaxChunk &&
      omp_get_max_threads() > 1)
    scene.build_in_background();
  std::vector<double> px = sc.PX, py = sc.PY;
  if (options.shift) tools::shift_points_off_edges(sc.faces, sc.X, sc.Y, px, py);

  Result res;
  res.ttot = (job.hour2 - job.hour1) * job.nbg2;
  res.sunny.assign(np, 0.0);
  res.energy.assign(np, 0.0);
  const double dt = (job.hour2 - job.hour1) / job.nbg1;

  // Steps go in batches: the shadows of a batch's lit steps are computed in parallel, then
  // the sums and the evolution records follow in step order, so nothing depends on the
  // number of threads and only one batch of flags is ever held.
  // Slots of the day for the triangles tried first: one per step of the day while the table
  // stays within bounds, neighbouring steps sharing one beyond.
  const auto slots = static_cast<std::uint32_t>(std::clamp<std::size_t>(
      kHintEntries / std::max<std::size_t>(np, 1), 1, static_cast<std::size_t>(job.nbg1)));
  Shading shading(scene, px, py, pz, job.isobj == 1, slots);
  // Steps go in batches: the shadows of a batch's lit steps are computed in parallel and
  // added to the sums, each point its steps in step order, then the evolution records follow
  // in step order, so nothing depends on the number of threads. Only the records need the
  // flags of a batch, which bound its length.
  const std::size_t max_flags_steps = kBatchFlags / std::max<std::size_t>(np, 1);
  const std::size_t batch_lit =
      std::clamp<std::size_t>(sink ? max_flags_steps : kMaxBatchSteps, 1, kMaxBatchSteps);
  const std::size_t batch_low = std::max<std::size_t>(max_flags_steps, 1);
  StepWalker walker(job);
  std::vector<Step> batch;
  std::vector<SunStep> suns;
  std::vector<std::uint8_t> flags;
  std::vector<std::int32_t> shaded;  // one lit step's flags as the sink takes them
  if (sink) shaded.resize(np);
  for (bool more = true; more;) {
    batch.clear();
    suns.clear();
    std::size_t lows = 0;
    Step st;
    while (suns.size() < batch_lit && lows < batch_low && batch.size() < kMaxBatchWalk &&
           (more = walker.next(st))) {
      batch.push_back(st);
      if (!st.lit) continue;
      const auto slot = static_cast<std::uint32_t>(static_cast<std::uint64_t>(st.k - 1) * slots /
                                                   static_cast<std::uint64_t>(job.nbg1));
      suns.push_back({st.sun, slot, st.irradiance * dt});
      lows += shading.low(st.sun) ? 1 : 0;
    }
    if (sink) flags.assign(suns.size() * np, 0);
    if (np) shading.run(suns, dt, flags);
    std::size_t lit = 0;
    for (const Step& s : batch) {
      if (sink) sink->step(s.j, s.k, s.day, s.hour);
      if (!s.lit) {
        if (sink) sink->dark();
        continue;
      }
      const double dE = suns[lit].energy;
      if (sink) {
        const std::uint8_t* f = flags.data() + lit * np;
        const std::span<const std::uint32_t> order = shading.order();
        for (std::size_t i = 0; i < np; ++i) shaded[order[i]] = f[i];
        sink->lit(s.irradiance, shaded);
      }
      ++lit;
      res.etot += dE;
    }
  }
  shading.sums(res.sunny, res.energy);
  res.tday = walker.tday();
  return res;
}

}  // namespace gn::energymap
