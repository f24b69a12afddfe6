/*
 * Casts packets of up to eight rays through an Embree triangle scene and turns the hits into
 * per-point totals: counts of blocked directions, weights added in a fixed order, or hours and
 * energy of sun. Both packet casts fill their rays the same way; one stops at any hit, while the
 * other has a filter look at every hit. The functions over whole point sets share the work among
 * OpenMP threads, which only read the scene, so it must be fully built first. Points go in as
 * doubles but are cast as floats.
 */
#include "bench/embree_reference.hpp"

#include <embree3/rtcore.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace gn::bench {

namespace {

constexpr std::size_t kPacket = 8;

// Rounds up so that a last, partly filled packet counts too: 17 points give (17 + 7) / 8 = 3
// packets, the last with one point, and no points give 0.
std::size_t packets(std::size_t np) {
  return (np + kPacket - 1) / kPacket;
}

// What the face filter of an ordered cast sees: the lowest face met so far per lane.
struct OrderedContext {
  // Must stay the first member: Embree passes the filter a pointer to this context, which is cast
  // back to the whole struct to reach `first`.
  RTCIntersectContext context;
  unsigned* first;
};

// Keeps the lowest face number per ray and turns every hit down, so that the traversal
// goes on to the end of the ray.
void keep_lowest_face(const RTCFilterFunctionNArguments* args) {
  const auto* ordered = reinterpret_cast<const OrderedContext*>(args->context);
  for (unsigned i = 0; i < args->N; ++i) {
    if (args->valid[i] == 0) continue;
    // The ray's id is its lane number, set when the packet is made, so the right slot is found
    // however Embree groups the rays it hands to the filter.
    unsigned& first = ordered->first[RTCRayN_id(args->ray, args->N, i)];
    first = std::min(first, RTCHitN_primID(args->hit, args->N, i));
    // An accepted hit would shorten the ray to that distance and hide farther faces, which may
    // have lower numbers.
    args->valid[i] = 0;
  }
}

}  // namespace

EmbreeScene::EmbreeScene(std::span<const std::int32_t> faces, std::span<const double> X,
                         std::span<const double> Y, std::span<const double> Z, int threads) {
  const std::string config = "threads=" + std::to_string(threads);
  device_ = rtcNewDevice(config.c_str());
  if (!device_) throw std::runtime_error("Embree device not created");
  scene_ = rtcNewScene(device_);
  RTCGeometry geom = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
  const std::size_t nv = X.size(), nf = faces.size() / 3;
  // The buffer belongs to the geometry and is filled in place, so the caller's arrays are not
  // needed once the scene is built.
  auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0,
                                                        RTC_FORMAT_FLOAT3, 3 * sizeof(float), nv));
  for (std::size_t i = 0; i < nv; ++i) {
    v[3 * i] = static_cast<float>(X[i]);
    v[3 * i + 1] = static_cast<float>(Y[i]);
    v[3 * i + 2] = static_cast<float>(Z[i]);
  }
  auto* idx = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
      geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), nf));
  // Embree numbers vertices from 0, so face {1, 2, 3} becomes {0, 1, 2}.
  for (std::size_t i = 0; i < 3 * nf; ++i) idx[i] = static_cast<unsigned>(faces[i] - 1);
  // Set for intersection queries and not for occlusion ones, so blocked8 can still stop at the
  // first hit it finds.
  rtcSetGeometryIntersectFilterFunction(geom, keep_lowest_face);  // ordered casts only
  rtcCommitGeometry(geom);
  rtcAttachGeometry(scene_, geom);
  // The scene holds its own reference after the attach, so the local one can go.
  rtcReleaseGeometry(geom);
  rtcCommitScene(scene_);
  // Embree records errors instead of throwing. The destructor does not run when a constructor
  // throws, so both handles are released here.
  if (rtcGetDeviceError(device_) != RTC_ERROR_NONE) {
    rtcReleaseScene(scene_);
    rtcReleaseDevice(device_);
    throw std::runtime_error("Embree scene not built");
  }
}

EmbreeScene::~EmbreeScene() {
  rtcReleaseScene(scene_);
  rtcReleaseDevice(device_);
}

namespace {

// A packet of rays from the points toward u; lanes from `count` on are off.
void make_packet(const double* px, const double* py, const double* pz, std::size_t count,
                 const tools::Vec3& u, RTCRay8& ray, int* valid) {
  for (std::size_t k = 0; k < kPacket; ++k) {
    const bool on = k < count;
    // Embree takes -1 for a lane to trace and 0 for one to skip. Coordinates are read only for
    // lanes below `count`, so a short last packet never reads past the arrays.
    valid[k] = on ? -1 : 0;
    ray.org_x[k] = on ? static_cast<float>(px[k]) : 0.0f;
    ray.org_y[k] = on ? static_cast<float>(py[k]) : 0.0f;
    ray.org_z[k] = on ? static_cast<float>(pz[k]) : 0.0f;
    ray.tnear[k] = 0;
    ray.dir_x[k] = static_cast<float>(u.x);
    ray.dir_y[k] = static_cast<float>(u.y);
    ray.dir_z[k] = static_cast<float>(u.z);
    ray.time[k] = 0;
    // With no far limit and a start at 0, the length of u does not matter, only its direction.
    ray.tfar[k] = std::numeric_limits<float>::infinity();
    ray.mask[k] = ~0u;
    ray.id[k] = static_cast<unsigned>(k);
    ray.flags[k] = 0;
  }
}

}  // namespace

unsigned EmbreeScene::blocked8(const double* px, const double* py, const double* pz,
                               std::size_t count, const tools::Vec3& u) const {
  RTCRay8 ray;
  // The 8-wide calls of Embree need this mask aligned to 32 bytes.
  alignas(32) int valid[kPacket];
  make_packet(px, py, pz, count, u, ray, valid);
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  context.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;  // one direction, neighbouring origins
  rtcOccluded8(valid, scene_, &context, &ray);
  unsigned bits = 0;
  for (std::size_t k = 0; k < count; ++k)
    if (ray.tfar[k] < 0) bits |= 1u << k;  // Embree marks a blocked ray with tfar = -inf
  return bits;
}

// The answer is what the filter leaves in `first`. The hit fields of the packet stay empty,
// because every hit is turned down.
void EmbreeScene::first_faces8(const double* px, const double* py, const double* pz,
                               std::size_t count, const tools::Vec3& u, unsigned first[8]) const {
  RTCRayHit8 rayhit;
  alignas(32) int valid[kPacket];
  make_packet(px, py, pz, count, u, rayhit.ray, valid);
  for (std::size_t k = 0; k < kPacket; ++k) {
    rayhit.hit.geomID[k] = RTC_INVALID_GEOMETRY_ID;
    // kNoFace is the largest unsigned value, so the first face met always replaces it in the
    // minimum.
    first[k] = kNoFace;
  }
  OrderedContext ordered{{}, first};
  rtcInitIntersectContext(&ordered.context);
  ordered.context.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
  rtcIntersect8(valid, scene_, &ordered.context, &rayhit);
}

std::vector<std::int64_t> blocked_by_direction(const EmbreeScene& scene, const Points& pts,
                                               std::span<const tools::Vec3> dirs) {
  const std::size_t np = pts.x.size();
  std::vector<std::int64_t> blocked(np, 0);
  const auto nd = static_cast<std::int64_t>(dirs.size());
#pragma omp parallel
  {
    // Counts private to the thread: two directions handled at once touch the same points, and
    // adding straight into `blocked` would be a race.
    std::vector<std::int64_t> mine(np, 0);
#pragma omp for schedule(dynamic, 4) nowait
    for (std::int64_t d = 0; d < nd; ++d)
      for (std::size_t p = 0; p < np; p += kPacket) {
        const std::size_t n = std::min(kPacket, np - p);
        const unsigned bits =
            scene.blocked8(&pts.x[p], &pts.y[p], &pts.z[p], n, dirs[static_cast<std::size_t>(d)]);
        for (std::size_t k = 0; k < n; ++k) mine[p + k] += (bits >> k) & 1u;
      }
#pragma omp critical
    // Each thread merges once, as soon as it runs out of directions. The counts are integers, so
    // the order of the merges does not change them.
    for (std::size_t p = 0; p < np; ++p) blocked[p] += mine[p];
  }
  return blocked;
}

std::vector<std::int64_t> blocked_by_point(const EmbreeScene& scene, const Points& pts,
                                           std::span<const tools::Vec3> dirs) {
  const std::size_t np = pts.x.size();
  std::vector<std::int64_t> blocked(np, 0);
  const auto npk = static_cast<std::int64_t>(packets(np));
#pragma omp parallel for schedule(dynamic, 1)
  // Each packet covers its own points, so threads write to separate elements and need no lock or
  // private copy.
  for (std::int64_t k0 = 0; k0 < npk; ++k0) {
    const std::size_t p = static_cast<std::size_t>(k0) * kPacket, n = std::min(kPacket, np - p);
    for (const tools::Vec3& u : dirs) {
      const unsigned bits = scene.blocked8(&pts.x[p], &pts.y[p], &pts.z[p], n, u);
      for (std::size_t k = 0; k < n; ++k) blocked[p + k] += (bits >> k) & 1u;
    }
  }
  return blocked;
}

std::vector<double> hidden_weight_in_table_order(const EmbreeScene& scene, const Points& pts,
                                                 std::span<const tools::Vec3> dirs,
                                                 std::span<const double> weights) {
  const std::size_t np = pts.x.size(), nd = dirs.size();
  std::vector<double> hidden(np, 0.0);
  const auto npk = static_cast<std::int64_t>(packets(np));
#pragma omp parallel
  {
    std::vector<unsigned> faces(kPacket * nd);  // lane-major: faces[k * nd + d]
    std::vector<std::uint64_t> order;
#pragma omp for schedule(dynamic, 1)
    for (std::int64_t k0 = 0; k0 < npk; ++k0) {
      const std::size_t p = static_cast<std::size_t>(k0) * kPacket, n = std::min(kPacket, np - p);
      for (std::size_t d = 0; d < nd; ++d) {
        unsigned first[kPacket];
        scene.first_faces8(&pts.x[p], &pts.y[p], &pts.z[p], n, dirs[d], first);
        for (std::size_t k = 0; k < n; ++k) faces[k * nd + d] = first[k];
      }
      for (std::size_t k = 0; k < n; ++k) {
        order.clear();
        // The sort key has the face in the high 32 bits and the direction in the low ones: face 2,
        // direction 5 gives 2 * 2^32 + 5, which sorts after every direction of face 1.
        for (std::size_t d = 0; d < nd; ++d)
          if (faces[k * nd + d] != EmbreeScene::kNoFace)
            order.push_back(std::uint64_t{faces[k * nd + d]} << 32 | d);
        std::sort(order.begin(), order.end());
        // Floating-point sums depend on the order of their terms, hence the sort before adding.
        double sum = 0;
        for (const std::uint64_t e : order) sum += weights[e & 0xffffffffu];
        hidden[p + k] = sum;
      }
    }
  }
  return hidden;
}

SunTotals sun_totals(const EmbreeScene& scene, const Points& pts, std::span<const SunStep> steps) {
  const std::size_t np = pts.x.size();
  SunTotals t{std::vector<double>(np, 0.0), std::vector<double>(np, 0.0)};
  const auto npk = static_cast<std::int64_t>(packets(np));
#pragma omp parallel for schedule(dynamic, 1)
  for (std::int64_t k0 = 0; k0 < npk; ++k0) {
    const std::size_t p = static_cast<std::size_t>(k0) * kPacket, n = std::min(kPacket, np - p);
    // Each point adds its steps in the order given, within one thread, so the totals do not vary
    // with the number of threads.
    for (const SunStep& s : steps) {
      const unsigned bits = scene.blocked8(&pts.x[p], &pts.y[p], &pts.z[p], n, s.u);
      for (std::size_t k = 0; k < n; ++k) {
        if ((bits >> k) & 1u) continue;
        t.sunny[p + k] += s.hours;
        t.energy[p + k] += s.energy;
      }
    }
  }
  return t;
}

}  // namespace gn::bench
