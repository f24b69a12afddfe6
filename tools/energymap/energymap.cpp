#include "tools/energymap/energymap.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/common/clip.hpp"
#include "tools/common/geometry.hpp"
#include "tools/common/hidden_points.hpp"

namespace gn::energymap {

namespace {

constexpr double kPi = std::numbers::pi;
// Points are searched in chunks of this many; a task is one chunk at one time step. The
// verdict of a point does not depend on the chunking or on the thread that computes it.
constexpr std::size_t kChunk = 4096;
// Shadow flags held at once (lit steps x points), bounding the batch of steps computed
// together in one parallel region. Every region ends in a join that waits for all threads,
// and on a busy desktop each join costs scheduler time slices, not microseconds: a batch
// therefore takes as many steps as the memory bound allows (a few points over a whole year
// make one or a few regions), and a region starts no more threads than its work warrants.
constexpr std::size_t kBatchFlags = std::size_t{1} << 22;
// Work of a region, in point and triangle visits (a direction visits each once or so), that
// is worth one more thread: about a millisecond.
constexpr std::size_t kWorkPerThread = std::size_t{1} << 18;
constexpr std::size_t kMaxBatchSteps = std::size_t{1} << 15;
// Steps walked into one batch, dark ones included (polar nights light nothing).
constexpr std::size_t kMaxBatchWalk = std::size_t{1} << 16;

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

// Shadow flags of the points for many sun directions at once. Object maps test the points'
// own x, y (they lie at height 0 of the surface frame, below every clipped triangle); free
// points meet z = 0 along the sun and are compared with the triangle's height there.
class Shading {
 public:
  Shading(std::span<const tools::Triangle> tris, std::span<const double> px,
          std::span<const double> py, std::span<const double> pz, bool object)
      : tris_(tris),
        scene_(tris, 0, tools::RayScene::Hierarchy::WhenNeeded),
        px_(px),
        py_(py),
        pz_(pz),
        object_(object),
        threads_(static_cast<std::size_t>(omp_get_max_threads())) {}

  // flags[s * np + i] = 1 when point i is in the shadow for direction suns[s]. A byte a flag:
  // a batch holds millions of them.
  void run(std::span<const tools::Vec3> suns, std::span<std::uint8_t> flags) {
    const std::size_t np = px_.size();
    const std::size_t nchunk = (np + kChunk - 1) / kChunk;
    const auto ntask = static_cast<std::int64_t>(suns.size() * nchunk);
    if (ntask == 0) return;
    const std::size_t work = suns.size() * (np + tris_.size());
    const std::size_t wanted = std::max<std::size_t>(1, work / kWorkPerThread);
    const int nthreads = static_cast<int>(
        std::min({static_cast<std::size_t>(ntask), threads_.size(), wanted}));
#pragma omp parallel for schedule(dynamic, 1) num_threads(nthreads)
    for (std::int64_t task = 0; task < ntask; ++task) {
      const std::size_t s = static_cast<std::size_t>(task) / nchunk;
      const std::size_t i0 = (static_cast<std::size_t>(task) % nchunk) * kChunk;
      const std::size_t n = std::min(kChunk, np - i0);
      PerThread& w = threads_[static_cast<std::size_t>(omp_get_thread_num())];
      const tools::Vec3& u = suns[s];
      tools::PlanePoints pts;
      if (object_) {
        pts.qx = px_.subspan(i0, n);
        pts.qy = py_.subspan(i0, n);
      } else {
        w.qx.resize(n);
        w.qy.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
          w.qx[i] = tools::plane_x(px_[i0 + i], pz_[i0 + i], u);
          w.qy[i] = tools::plane_y(py_[i0 + i], pz_[i0 + i], u);
        }
        pts.qx = w.qx;
        pts.qy = w.qy;
        pts.z = pz_.subspan(i0, n);
      }
      const Box b = box_of(pts.qx, pts.qy);
      pts.bx0 = b.x0;
      pts.bx1 = b.x1;
      pts.by0 = b.y0;
      pts.by1 = b.y1;
      w.hidden.resize(n);
      w.search.mark(scene_, pts, u, w.hidden);
      std::uint8_t* out = flags.data() + s * np + i0;
      for (std::size_t i = 0; i < n; ++i) out[i] = w.hidden[i] != 0 ? 1 : 0;
    }
  }

 private:
  struct PerThread {
    tools::HiddenPointSearch search;
    std::vector<double> qx, qy;
    std::vector<std::int32_t> hidden;
  };
  std::span<const tools::Triangle> tris_;
  tools::RayScene scene_;
  std::span<const double> px_, py_, pz_;
  bool object_;
  std::vector<PerThread> threads_;
};

// Adds the batch's lit steps to the points' sums: hours of sun and energy where a point is
// not shaded. Each point adds its steps in step order, so the sums do not depend on how the
// points are shared among the threads.
void add_sunny_steps(std::span<const std::uint8_t> flags, std::span<const double> energies,
                     double dt, std::span<double> sunny, std::span<double> energy) {
  const std::size_t np = sunny.size();
  const std::size_t nchunk = (np + kChunk - 1) / kChunk;
  const std::size_t wanted = std::max<std::size_t>(1, energies.size() * np / kWorkPerThread);
  const int nthreads = static_cast<int>(std::min(
      {nchunk, static_cast<std::size_t>(omp_get_max_threads()), wanted}));
#pragma omp parallel for schedule(static) num_threads(nthreads) if (nthreads > 1)
  for (std::int64_t c = 0; c < static_cast<std::int64_t>(nchunk); ++c) {
    const std::size_t i0 = static_cast<std::size_t>(c) * kChunk;
    const std::size_t i1 = std::min(np, i0 + kChunk);
    for (std::size_t l = 0; l < energies.size(); ++l) {
      const std::uint8_t* f = flags.data() + l * np;
      const double dE = energies[l];
      for (std::size_t i = i0; i < i1; ++i) {
        if (f[i]) continue;
        sunny[i] += dt;
        energy[i] += dE;
      }
    }
  }
}

}  // namespace

Result compute(const Job& job, const Options& options, EvolutionSink* sink) {
  const tools::SceneInput& sc = job.scene;
  std::vector<double> px = sc.PX, py = sc.PY;
  const std::span<const double> pz = sc.PZ;
  const std::size_t np = px.size();
  if (options.shift) tools::shift_points_off_edges(sc.faces, sc.X, sc.Y, px, py);

  // With no point the cut height is free: 0 keeps the scene as it is.
  const double zlow = np ? *std::min_element(pz.begin(), pz.end()) : 0.0;
  std::vector<tools::Triangle> tris;
  if (job.isobj != 0)
    tools::clip_scene_at_height(sc.faces, sc.X, sc.Y, sc.Z, -1.0, tris);
  else
    tools::clip_scene_below_points(sc.faces, sc.X, sc.Y, sc.Z, zlow, tris);

  Result res;
  res.ttot = (job.hour2 - job.hour1) * job.nbg2;
  res.sunny.assign(np, 0.0);
  res.energy.assign(np, 0.0);
  const double dt = (job.hour2 - job.hour1) / job.nbg1;

  // Steps go in batches: the shadows of a batch's lit steps are computed in parallel, then
  // the sums and the evolution records follow in step order, so nothing depends on the
  // number of threads and only one batch of flags is ever held.
  Shading shading(tris, px, py, pz, job.isobj == 1);
  const std::size_t batch_lit =
      std::clamp<std::size_t>(kBatchFlags / std::max<std::size_t>(np, 1), 1, kMaxBatchSteps);
  StepWalker walker(job);
  std::vector<Step> batch;
  std::vector<tools::Vec3> suns;
  std::vector<std::uint8_t> flags;
  std::vector<double> energies;      // kWh/m2 of each lit step of the batch
  std::vector<std::int32_t> shaded;  // one lit step's flags as the sink takes them
  if (sink) shaded.resize(np);
  for (bool more = true; more;) {
    batch.clear();
    suns.clear();
    Step st;
    while (suns.size() < batch_lit && batch.size() < kMaxBatchWalk &&
           (more = walker.next(st))) {
      batch.push_back(st);
      if (st.lit) suns.push_back(st.sun);
    }
    flags.assign(suns.size() * np, 0);
    if (np) shading.run(suns, flags);
    energies.clear();
    for (const Step& s : batch)
      if (s.lit) energies.push_back(s.irradiance * dt);
    add_sunny_steps(flags, energies, dt, res.sunny, res.energy);
    std::size_t lit = 0;
    for (const Step& s : batch) {
      if (sink) sink->step(s.j, s.k, s.day, s.hour);
      if (!s.lit) {
        if (sink) sink->dark();
        continue;
      }
      const std::uint8_t* f = flags.data() + lit * np;
      const double dE = energies[lit];
      ++lit;
      if (sink) {
        std::copy(f, f + np, shaded.begin());
        sink->lit(s.irradiance, shaded);
      }
      res.etot += dE;
    }
  }
  res.tday = walker.tday();
  return res;
}

}  // namespace gn::energymap
