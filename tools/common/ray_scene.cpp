#include "tools/common/ray_scene.hpp"

#include <embree3/rtcore.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "tools/common/hidden_points.hpp"

namespace gn::tools {

namespace {

// What the callbacks share: the triangles in Embree's numbering and the boxes' padding.
struct Geometry {
  std::span<const Triangle> tris;
  const std::int32_t* numbers;  // null when every triangle is a primitive, in table order
  double pad[3];

  std::int32_t number(unsigned prim) const {
    return numbers != nullptr ? numbers[prim] : static_cast<std::int32_t>(prim);
  }
};

// A triangle's box holds the parallelogram its first vertex spans with the other two (the
// image test can pass a point past the third edge of a thin image, never past the
// parallelogram), padded and rounded outward.
void parallelogram_box(const Triangle& t, const double (&pad)[3], double (&lo)[3],
                       double (&hi)[3]) {
  for (int a = 0; a < 3; ++a) {
    const auto c = [a](const Vec3& v) { return a == 0 ? v.x : a == 1 ? v.y : v.z; };
    const double v1 = c(t.v[0]), v2 = c(t.v[1]), v3 = c(t.v[2]);
    const double v4 = v2 + v3 - v1;
    lo[a] = std::min({v1, v2, v3, v4}) - pad[a];
    hi[a] = std::max({v1, v2, v3, v4}) + pad[a];
  }
}

void bounds(const RTCBoundsFunctionArguments* args) {
  const auto* g = static_cast<const Geometry*>(args->geometryUserPtr);
  double lo[3], hi[3];
  parallelogram_box(g->tris[static_cast<std::size_t>(g->number(args->primID))], g->pad, lo, hi);
  RTCBounds& b = *args->bounds_o;
  b.lower_x = float_below(lo[0]);
  b.lower_y = float_below(lo[1]);
  b.lower_z = float_below(lo[2]);
  b.upper_x = float_above(hi[0]);
  b.upper_y = float_above(hi[1]);
  b.upper_z = float_above(hi[2]);
}

// The rays of one call: the points' lines as the image test sees them.
struct CastContext {
  RTCIntersectContext rtc;  // first: Embree hands the callbacks this pointer
  const double *qx, *qy, *pz;
  Vec3 u;
  std::int32_t* hit;
};

// The rays that enter the triangle's box run the exact image test; a ray it hides is marked
// occluded (tfar = -inf) and leaves the traversal.
void occluded_callback(const RTCOccludedFunctionNArguments* args) {
  const auto* g = static_cast<const Geometry*>(args->geometryUserPtr);
  const auto* ctx = reinterpret_cast<const CastContext*>(args->context);
  const std::int32_t k = g->number(args->primID);
  TriangleImage im;
  if (!im.make(g->tris[static_cast<std::size_t>(k)], ctx->u)) return;
  for (unsigned i = 0; i < args->N; ++i) {
    if (args->valid[i] == 0) continue;
    const unsigned r = RTCRayN_id(args->ray, args->N, i);
    const bool free = ctx->pz != nullptr;
    if (!im.hides(ctx->qx[r], ctx->qy[r], free, free ? ctx->pz[r] : 0)) continue;
    ctx->hit[r] = k + 1;
    RTCRayN_tfar(args->ray, args->N, i) = -HUGE_VALF;
  }
}

}  // namespace

struct RayScene::Callbacks {
  Geometry geometry;
};

RayScene::RayScene(std::span<const Triangle> tris, int threads) : hierarchy_(tris) {
  const double scale = hierarchy_.scale();
  // The image test's margins (see hidden_points.cpp) up to the steepest slope traced.
  const double dz = rounding_margin(scale);
  double pad[3] = {dz * (1 + kMaxSlope), dz * (1 + kMaxSlope), dz};
  for (int a = 0; a < 3; ++a) {
    lo_[a] = HUGE_VAL;
    hi_[a] = -HUGE_VAL;
  }
  // Finite triangles only, as in the hierarchy: one with a vertex not finite hides nothing.
  for (const std::int32_t k : hierarchy_.items()) numbers_.push_back(k);
  std::sort(numbers_.begin(), numbers_.end());
  for (const std::int32_t k : numbers_) {
    double lo[3], hi[3];
    parallelogram_box(tris[static_cast<std::size_t>(k)], pad, lo, hi);
    for (int a = 0; a < 3; ++a) {
      lo_[a] = std::min(lo_[a], lo[a]);
      hi_[a] = std::max(hi_[a], hi[a]);
    }
  }
  if (numbers_.empty()) return;
  // Single-precision rays stray from the double-precision lines by a few units of the last
  // place of their origin (on the scene's box) and of the distance run in the box; Embree's
  // box tests round alike. The boxes are padded by 64 times that besides.
  double reach = 0, extent = 0;
  for (int a = 0; a < 3; ++a) {
    reach = std::max({reach, std::abs(lo_[a]), std::abs(hi_[a])});
    extent = std::max(extent, hi_[a] - lo_[a]);
  }
  // Embree drops primitives whose boxes pass about 1.8e18: scenes that large stay with our own
  // hierarchy (traces() is false).
  if (!(reach < kMaxReach)) return;
  const double stray = std::ldexp(reach + extent, -18);
  for (int a = 0; a < 3; ++a) {
    pad[a] += stray;
    lo_[a] -= stray;
    hi_[a] += stray;
  }
  callbacks_ = std::make_unique<Callbacks>(Callbacks{
      {tris, numbers_.size() < tris.size() ? numbers_.data() : nullptr, {pad[0], pad[1], pad[2]}}});
  const auto prims = static_cast<unsigned>(numbers_.size());
  if (prims == tris.size()) std::vector<std::int32_t>().swap(numbers_);

  const int nthreads = threads > 0 ? threads : omp_get_max_threads();
  const std::string config = "threads=" + std::to_string(nthreads);
  device_ = rtcNewDevice(config.c_str());
  if (!device_) throw std::runtime_error("ray-casting device not created");
  scene_ = rtcNewScene(device_);
  rtcSetSceneBuildQuality(scene_, RTC_BUILD_QUALITY_MEDIUM);
  RTCGeometry geom = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_USER);
  rtcSetGeometryUserPrimitiveCount(geom, prims);
  rtcSetGeometryUserData(geom, &callbacks_->geometry);
  rtcSetGeometryBoundsFunction(geom, bounds, nullptr);
  rtcSetGeometryOccludedFunction(geom, occluded_callback);
  rtcCommitGeometry(geom);
  rtcAttachGeometry(scene_, geom);
  rtcReleaseGeometry(geom);
  rtcCommitScene(scene_);
  if (rtcGetDeviceError(device_) != RTC_ERROR_NONE) {
    rtcReleaseScene(scene_);
    rtcReleaseDevice(device_);
    throw std::runtime_error("ray-casting hierarchy not built");
  }
}

RayScene::~RayScene() {
  if (scene_) rtcReleaseScene(scene_);
  if (device_) rtcReleaseDevice(device_);
}

bool RayScene::traces(const Vec3& u) const {
  const double kx = u.x / u.z, ky = u.y / u.z;
  return scene_ != nullptr && std::abs(kx) + std::abs(ky) <= kMaxSlope;
}

void RayScene::occluded(const double* qx, const double* qy, const double* pz, std::size_t n,
                        const Vec3& u, std::int32_t* hit) const {
  const double kx = u.x / u.z, ky = u.y / u.z;
  // Embree's direction with its largest component 1: a ray then runs at most the scene's
  // extent in parameter, which bounds its stray from the line.
  const double m = std::max({1.0, std::abs(kx), std::abs(ky)});
  const double k[3] = {kx, ky, 1};
  CastContext ctx;
  rtcInitIntersectContext(&ctx.rtc);
  ctx.rtc.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;  // one direction, neighbouring points
  ctx.qx = qx;
  ctx.qy = qy;
  ctx.pz = pz;
  ctx.u = u;
  ctx.hit = hit;
  RTCRay ray;
  ray.dir_x = static_cast<float>(kx / m);
  ray.dir_y = static_cast<float>(ky / m);
  ray.dir_z = static_cast<float>(1 / m);
  ray.time = 0;
  ray.mask = ~0u;
  ray.flags = 0;
  for (std::size_t r = 0; r < n; ++r) {
    hit[r] = 0;
    // The whole line through the point's image (a thin image's interpolated height rounds as
    // freely as its edges), from where it enters the scene's box.
    const double q[3] = {qx[r], qy[r], 0};
    double z0 = -HUGE_VAL, z1 = HUGE_VAL;
    for (int a = 0; a < 3; ++a) {
      if (k[a] == 0) {
        if (q[a] < lo_[a] || q[a] > hi_[a]) z0 = HUGE_VAL;
        continue;
      }
      const double ta = (lo_[a] - q[a]) / k[a], tb = (hi_[a] - q[a]) / k[a];
      z0 = std::max(z0, std::min(ta, tb));
      z1 = std::min(z1, std::max(ta, tb));
    }
    if (!(z0 <= z1)) continue;
    ray.org_x = static_cast<float>(q[0] + z0 * kx);
    ray.org_y = static_cast<float>(q[1] + z0 * ky);
    ray.org_z = static_cast<float>(z0);
    ray.tnear = 0;
    ray.tfar = HUGE_VALF;
    ray.id = static_cast<unsigned>(r);
    rtcOccluded1(scene_, &ctx.rtc, &ray);
  }
}

}  // namespace gn::tools
