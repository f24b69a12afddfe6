#include "platform/graphics/qt/lighting.hpp"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace hgqt {

std::vector<float> LightFrame::key() const {
  std::vector<float> k(scale.begin(), scale.end());
  k.insert(k.end(), ambient.begin(), ambient.end());
  k.push_back(ortho ? 1.f : 0.f);
  const std::array<float, 3>& from = ortho ? view_dir : eye;
  k.insert(k.end(), from.begin(), from.end());
  for (const Light& l : lights) {
    k.insert(k.end(), l.position.begin(), l.position.end());
    k.insert(k.end(), l.color.begin(), l.color.end());
  }
  return k;
}

namespace {

using Vec3f = std::array<float, 3>;

Vec3f unit3(const Vec3f& a) {
  const float r = 1.f / std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  return {a[0] * r, a[1] * r, a[2] * r};
}

// A light as the vertices see it: a position (local) or a unit direction.
struct Lamp {
  Vec3f at;
  bool local;
  Vec3f color;
};

// x to a whole power e by squaring: the specular exponent is a whole number as a rule, and
// the general power costs several times more.
inline float whole_pow(float x, unsigned e) {
  float r = 1.f;
  for (; e; e >>= 1, x *= x)
    if (e & 1u) r *= x;
  return r;
}

// What holds for every vertex of an item under the frame's light.
struct Shading {
  Vec3f scale, inverse_scale, eye, to_eye, ambient;  // to_eye: towards the eye in an orthographic view
  bool ortho, reverse, unlit, whole;
  unsigned power;
  Material m;
  std::vector<Lamp> lamps;
};

// Ambient, diffuse and specular light of vertex i of the item, as RGBA floats.
void light_vertex(const Shading& s, const float* xyz, const float* nrm, const Rgba& c8, float* out) {
  const Vec3f p{xyz[0] * s.scale[0], xyz[1] * s.scale[1], xyz[2] * s.scale[2]};
  const Vec3f v = s.ortho ? s.to_eye : unit3({s.eye[0] - p[0], s.eye[1] - p[1], s.eye[2] - p[2]});
  // Products by reciprocals rather than divisions (the slowest steps here): the normal is made
  // unit length anyway, and colours differ in the last bit at most.
  Vec3f n{nrm[0] * s.inverse_scale[0], nrm[1] * s.inverse_scale[1], nrm[2] * s.inverse_scale[2]};
  n = n[0] * n[0] + n[1] * n[1] + n[2] * n[2] > 0.f ? unit3(n) : v;
  const bool back = n[0] * v[0] + n[1] * v[1] + n[2] * v[2] < 0.f;
  if (back && s.reverse) n = {-n[0], -n[1], -n[2]};
  constexpr float kByte = 1.f / 255.f;
  const Vec3f c{c8[0] * kByte, c8[1] * kByte, c8[2] * kByte};
  const Material& m = s.m;
  Vec3f sum{m.ambient * s.ambient[0] * c[0], m.ambient * s.ambient[1] * c[1], m.ambient * s.ambient[2] * c[2]};
  if (!(back && s.unlit))
    for (const Lamp& lamp : s.lamps) {
      const Vec3f l = lamp.local ? unit3({lamp.at[0] - p[0], lamp.at[1] - p[1], lamp.at[2] - p[2]}) : lamp.at;
      const float nl = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
      if (!(nl > 0.f)) continue;  // neither diffuse nor specular light
      // The light reflected about the normal, seen from the eye.
      const float rv = std::max((2.f * nl * n[0] - l[0]) * v[0] + (2.f * nl * n[1] - l[1]) * v[1] +
                                    (2.f * nl * n[2] - l[2]) * v[2],
                                0.f);
      const float spec = m.specular * (s.whole ? whole_pow(rv, s.power) : std::pow(rv, m.exponent));
      for (int q = 0; q < 3; ++q)
        sum[q] += lamp.color[q] * (m.diffuse * nl * c[q] + spec * (1.f - m.reflectance + c[q] * m.reflectance));
    }
  for (int q = 0; q < 3; ++q) out[q] = std::min(sum[q], 1.f);
  out[3] = c8[3] * kByte;
}

// Helper threads kept from call to call, asleep on a condition variable in between (never
// spinning, so the cores stay free for the software GL's rasterizer threads). Threads started
// and ended for each call cost more than the work they shared: each end unmapped an 8 MB stack
// (the C library keeps fewer), and every unmapping stopped all cores to flush their address
// caches.
class Helpers {
 public:
  // Kept for the life of the process: its threads are detached and never end.
  static Helpers& get() {
    static Helpers* helpers = new Helpers;
    return *helpers;
  }
  // Runs `work` on the calling thread and on `count` helpers at once; returns when all are done.
  void run(std::size_t count, const std::function<void()>& work) {
    std::lock_guard<std::mutex> one_call(call_);
    std::unique_lock<std::mutex> lock(m_);
    for (; started_ < count; ++started_)
      std::thread([this, i = started_, seen = generation_] { serve(i, seen); }).detach();
    work_ = &work;
    count_ = count;
    running_ = count;
    ++generation_;
    lock.unlock();
    wake_.notify_all();
    work();
    lock.lock();
    done_.wait(lock, [&] { return running_ == 0; });
  }

 private:
  void serve(std::size_t i, std::uint64_t seen) {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      if (i >= count_) continue;  // not needed for this call
      const std::function<void()>& work = *work_;
      lock.unlock();
      work();
      lock.lock();
      if (--running_ == 0) done_.notify_one();
    }
  }
  std::mutex call_, m_;
  std::condition_variable wake_, done_;
  const std::function<void()>* work_ = nullptr;
  std::size_t started_ = 0, count_ = 0, running_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace

void light_vertices(const DrawItem& it, const LightFrame& f, std::vector<float>& rgba) {
  const std::size_t n = std::min({it.tri_xyz.size() / 3, it.tri_normal.size() / 3, it.tri_rgba.size()});
  rgba.resize(4 * n);
  Shading s;
  s.scale = f.scale, s.eye = f.eye, s.ambient = f.ambient;
  s.inverse_scale = {1.f / f.scale[0], 1.f / f.scale[1], 1.f / f.scale[2]};
  s.to_eye = {-f.view_dir[0], -f.view_dir[1], -f.view_dir[2]};
  s.ortho = f.ortho;
  s.reverse = it.back_face == BackFace::ReverseLit;
  s.unlit = it.back_face == BackFace::Unlit;
  s.m = it.material;
  s.whole = s.m.exponent >= 0.f && s.m.exponent <= 1024.f && s.m.exponent == std::floor(s.m.exponent);
  s.power = s.whole ? static_cast<unsigned>(s.m.exponent) : 0u;
  for (std::size_t i = 0; i < f.lights.size() && i < 8; ++i) {
    const LightFrame::Light& l = f.lights[i];
    const Vec3f p{l.position[0] * f.scale[0], l.position[1] * f.scale[1], l.position[2] * f.scale[2]};
    const bool local = l.position[3] > 0.5f;
    s.lamps.push_back({local ? p : unit3(p), local, l.color});
  }
  const float* xyz = it.tri_xyz.data();
  const float* nrm = it.tri_normal.data();
  const Rgba* col = it.tri_rgba.data();
  float* out = rgba.data();
  // Pieces taken by whichever thread is free (the cores may be busy with other work).
  constexpr std::size_t kPiece = 4096;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t first; (first = next.fetch_add(kPiece)) < n;)
      for (std::size_t i = first; i < std::min(n, first + kPiece); ++i)
        light_vertex(s, xyz + 3 * i, nrm + 3 * i, col[i], out + 4 * i);
  };
  // Small items are not worth starting threads for.
  const std::size_t helpers =
      std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()) - 1, n / (4 * kPiece));
  if (helpers == 0)
    work();
  else
    Helpers::get().run(helpers, work);
}

}  // namespace hgqt
