#include "platform/graphics/qt/lighting.hpp"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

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
  // The brightest a lit colour gets: 1, except under a map texture, whose colours the lit
  // white multiplies (the frame buffer then holds the product at 1).
  float ceiling = 1.f;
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
  for (int q = 0; q < 3; ++q) out[q] = std::min(sum[q], s.ceiling);
  out[3] = c8[3] * kByte;
}

#if defined(__SSE2__)
// The same light for four vertices at once, lane by lane the very operations of light_vertex
// in the same order (no fused or reordered arithmetic), so the colours are the same numbers;
// the branches become masks. Whole specular exponents only.
struct V3 {
  __m128 x, y, z;
};

inline __m128 dot(const V3& a, const V3& b) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}

inline V3 unit4(const V3& a) {
  const __m128 r = _mm_div_ps(_mm_set1_ps(1.f), _mm_sqrt_ps(dot(a, a)));
  return {_mm_mul_ps(a.x, r), _mm_mul_ps(a.y, r), _mm_mul_ps(a.z, r)};
}

inline __m128 pick(__m128 mask, __m128 yes, __m128 no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

inline V3 pick(__m128 mask, const V3& yes, const V3& no) {
  return {pick(mask, yes.x, no.x), pick(mask, yes.y, no.y), pick(mask, yes.z, no.z)};
}

inline V3 splat(const Vec3f& a) { return {_mm_set1_ps(a[0]), _mm_set1_ps(a[1]), _mm_set1_ps(a[2])}; }

// Component k of four vertices whose components come `stride` floats apart.
inline __m128 column(const float* a, int stride, int k) {
  return _mm_setr_ps(a[k], a[stride + k], a[2 * stride + k], a[3 * stride + k]);
}

void light_four(const Shading& s, const float* xyz, const float* nrm, const Rgba* c8, float* out) {
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.f);
  const V3 p{_mm_mul_ps(column(xyz, 3, 0), _mm_set1_ps(s.scale[0])),
             _mm_mul_ps(column(xyz, 3, 1), _mm_set1_ps(s.scale[1])),
             _mm_mul_ps(column(xyz, 3, 2), _mm_set1_ps(s.scale[2]))};
  const V3 eye = splat(s.eye);
  const V3 v = s.ortho ? splat(s.to_eye)
                       : unit4({_mm_sub_ps(eye.x, p.x), _mm_sub_ps(eye.y, p.y), _mm_sub_ps(eye.z, p.z)});
  V3 n{_mm_mul_ps(column(nrm, 3, 0), _mm_set1_ps(s.inverse_scale[0])),
       _mm_mul_ps(column(nrm, 3, 1), _mm_set1_ps(s.inverse_scale[1])),
       _mm_mul_ps(column(nrm, 3, 2), _mm_set1_ps(s.inverse_scale[2]))};
  n = pick(_mm_cmpgt_ps(dot(n, n), zero), unit4(n), v);
  const __m128 back = _mm_cmplt_ps(dot(n, v), zero);
  if (s.reverse) {  // -n by a flip of the sign bit, as the negation does
    const __m128 sign = _mm_set1_ps(-0.f);
    n = pick(back, V3{_mm_xor_ps(n.x, sign), _mm_xor_ps(n.y, sign), _mm_xor_ps(n.z, sign)}, n);
  }
  constexpr float kByte = 1.f / 255.f;
  const __m128 byte = _mm_set1_ps(kByte);
  __m128 c[4];
  for (int q = 0; q < 4; ++q)
    c[q] = _mm_mul_ps(_mm_setr_ps(c8[0][q], c8[1][q], c8[2][q], c8[3][q]), byte);
  const Material& m = s.m;
  __m128 sum[3];
  for (int q = 0; q < 3; ++q) sum[q] = _mm_mul_ps(_mm_set1_ps(m.ambient * s.ambient[q]), c[q]);
  const __m128 lit = s.unlit ? _mm_andnot_ps(back, _mm_castsi128_ps(_mm_set1_epi32(-1)))
                             : _mm_castsi128_ps(_mm_set1_epi32(-1));
  for (const Lamp& lamp : s.lamps) {
    const V3 at = splat(lamp.at);
    const V3 l = lamp.local ? unit4({_mm_sub_ps(at.x, p.x), _mm_sub_ps(at.y, p.y), _mm_sub_ps(at.z, p.z)}) : at;
    const __m128 nl = dot(n, l);
    const __m128 on = _mm_and_ps(lit, _mm_cmpgt_ps(nl, zero));
    if (_mm_movemask_ps(on) == 0) continue;
    const __m128 nl2 = _mm_mul_ps(_mm_set1_ps(2.f), nl);
    const __m128 rv = _mm_max_ps(
        zero, _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(nl2, n.x), l.x), v.x),
                                    _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(nl2, n.y), l.y), v.y)),
                         _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(nl2, n.z), l.z), v.z)));
    __m128 pw = one, x = rv;
    for (unsigned e = s.power; e; e >>= 1, x = _mm_mul_ps(x, x))
      if (e & 1u) pw = _mm_mul_ps(pw, x);
    const __m128 spec = _mm_mul_ps(_mm_set1_ps(m.specular), pw);
    const __m128 dnl = _mm_mul_ps(_mm_set1_ps(m.diffuse), nl);
    for (int q = 0; q < 3; ++q) {
      const __m128 gloss = _mm_add_ps(_mm_set1_ps(1.f - m.reflectance), _mm_mul_ps(c[q], _mm_set1_ps(m.reflectance)));
      const __m128 add = _mm_mul_ps(_mm_set1_ps(lamp.color[q]),
                                    _mm_add_ps(_mm_mul_ps(dnl, c[q]), _mm_mul_ps(spec, gloss)));
      sum[q] = pick(on, _mm_add_ps(sum[q], add), sum[q]);
    }
  }
  const __m128 ceiling = _mm_set1_ps(s.ceiling);
  __m128 r = _mm_min_ps(ceiling, sum[0]), g = _mm_min_ps(ceiling, sum[1]), b = _mm_min_ps(ceiling, sum[2]),
         a = c[3];
  _MM_TRANSPOSE4_PS(r, g, b, a);
  _mm_storeu_ps(out, r);
  _mm_storeu_ps(out + 4, g);
  _mm_storeu_ps(out + 8, b);
  _mm_storeu_ps(out + 12, a);
}
#endif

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
  s.ceiling = it.map_texture ? std::numeric_limits<float>::max() : 1.f;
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
    for (std::size_t first; (first = next.fetch_add(kPiece)) < n;) {
      const std::size_t end = std::min(n, first + kPiece);
      std::size_t i = first;
#if defined(__SSE2__)
      if (s.whole)
        for (; i + 4 <= end; i += 4) light_four(s, xyz + 3 * i, nrm + 3 * i, col + i, out + 4 * i);
#endif
      for (; i < end; ++i) light_vertex(s, xyz + 3 * i, nrm + 3 * i, col[i], out + 4 * i);
    }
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
