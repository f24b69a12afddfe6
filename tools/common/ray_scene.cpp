#include "tools/common/ray_scene.hpp"

#include <embree3/rtcore.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "tools/common/hidden_points.hpp"

namespace gn::tools {

namespace {

// What the callbacks share: the triangles, Embree's primitives, which boxes, their padding.
// A primitive is a run of up to kGroup neighbouring triangles of the table whose boxes almost
// coincide (the halves of a wall or a roof): entry k << 2 | (count - 1).
struct Geometry {
  std::span<const Triangle> tris;
  const std::uint32_t* prims;
  bool far;  // the far halves' boxes, not the triangles'
  double pad[3];

  std::size_t first(unsigned prim) const { return prims[prim] >> 2; }
  std::size_t count(unsigned prim) const { return (prims[prim] & 3) + 1; }
};

// How much a triangle's box grows for the rounding of the image test where the image is not
// thin (see RayScene::thin). With the point in the image's box, s and t are each within
// 8 eps L^2 / |det| + eps of their exact values for the computed image (L the larger side of
// the image's box, det the computed determinant) and s + t within twice that: a point passes
// only where the exact barycentric coordinates are above -(8 rho + eps), -(8 rho + eps) and
// -(16 rho + 4 eps) (rho = eps L^2 / |det| <= kThinRho), so within (32 rho + 6 eps) of the
// triangle's extent outside its box, under half of kGrow.
constexpr double kThinRho = 1.25e-5;
constexpr double kGrow = 1e-3;

// Where the image test can pass a point, as boxes: the triangle's own box grown for the
// rounding of the test, and the box of the far half of the parallelogram its first vertex
// spans with the other two (the test decides s + t <= 1 through a sum that rounding can push
// past the third edge of a thin image, never past the parallelogram); both padded.
void box_of(const Triangle& t, bool far, const double (&pad)[3], double (&lo)[3], double (&hi)[3]) {
  for (int a = 0; a < 3; ++a) {
    const auto c = [a](const Vec3& v) { return a == 0 ? v.x : a == 1 ? v.y : v.z; };
    const double v1 = c(t.v[0]), v2 = c(t.v[1]), v3 = c(t.v[2]);
    const double v4 = v2 + v3 - v1;
    if (far) {
      lo[a] = std::min({v2, v3, v4}) - pad[a];
      hi[a] = std::max({v2, v3, v4}) + pad[a];
    } else {
      const double l = std::min({v1, v2, v3}), h = std::max({v1, v2, v3});
      lo[a] = l - kGrow * (h - l) - pad[a];
      hi[a] = h + kGrow * (h - l) + pad[a];
    }
  }
}

void bounds(const RTCBoundsFunctionArguments* args) {
  const auto* g = static_cast<const Geometry*>(args->geometryUserPtr);
  const std::size_t k = g->first(args->primID);
  double lo[3], hi[3];
  box_of(g->tris[k], g->far, g->pad, lo, hi);
  for (std::size_t j = 1; j < g->count(args->primID); ++j) {
    double l[3], h[3];
    box_of(g->tris[k + j], g->far, g->pad, l, h);
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], l[a]);
      hi[a] = std::max(hi[a], h[a]);
    }
  }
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
  // Searching for the lowest hider (lowest != null): numbers from `*lowest` up are not
  // wanted, and the ray ends once one below `stop` turns up.
  std::int32_t* lowest = nullptr;
  std::int32_t stop = 0;
  TriangleImageCache* images = nullptr;  // for the rays of occluded: one direction
};

// The rays that enter the primitive's box run the exact image test of its triangles; a ray one
// of them hides is marked occluded (tfar = -inf) and leaves the traversal.
void occluded_callback(const RTCOccludedFunctionNArguments* args) {
  const auto* g = static_cast<const Geometry*>(args->geometryUserPtr);
  const auto* ctx = reinterpret_cast<const CastContext*>(args->context);
  const std::size_t k = g->first(args->primID), count = g->count(args->primID);
  const bool free = ctx->pz != nullptr;
  if (ctx->lowest != nullptr) {  // one ray; its triangles go up in number
    const unsigned r = RTCRayN_id(args->ray, args->N, 0);
    for (std::size_t t = k; t < k + count && static_cast<std::int32_t>(t) < *ctx->lowest; ++t) {
      TriangleImage im;
      if (!im.make(g->tris[t], ctx->u) ||
          !im.hides(ctx->qx[r], ctx->qy[r], free, free ? ctx->pz[r] : 0))
        continue;
      *ctx->lowest = static_cast<std::int32_t>(t);
      if (*ctx->lowest < ctx->stop) RTCRayN_tfar(args->ray, args->N, 0) = -HUGE_VALF;
      break;
    }
    return;
  }
  TriangleImageCache* cache = ctx->images;
  for (std::size_t j = 0; j < count; ++j) {
    const TriangleImage* made = cache->get(g->tris, k + j, ctx->u);
    if (made == nullptr) continue;
    const TriangleImage& im = *made;
    bool all = true;
    for (unsigned i = 0; i < args->N; ++i) {
      if (args->valid[i] == 0 || RTCRayN_tfar(args->ray, args->N, i) < 0) continue;
      const unsigned r = RTCRayN_id(args->ray, args->N, i);
      if (!im.hides(ctx->qx[r], ctx->qy[r], free, free ? ctx->pz[r] : 0)) {
        all = false;
        continue;
      }
      ctx->hit[r] = static_cast<std::int32_t>(k + j) + 1;
      RTCRayN_tfar(args->ray, args->N, i) = -HUGE_VALF;
    }
    if (all) return;
  }
}

// Neighbouring triangles of the table whose boxes almost coincide (the halves of a wall or a
// roof, the pieces of a clipped face) make one primitive: a ray that enters one of their boxes
// enters the others, so their tests run together on lines of memory already fetched, and
// Embree's hierarchy holds fewer primitives and visits fewer of them. The box of a run grows
// by at most kGroupGrowth in half surface area with each triangle it takes.
constexpr std::size_t kGroup = 4;
constexpr double kGroupGrowth = 1.1;

struct PlainBox {
  double lo[3], hi[3];
  double half_area() const {
    const double d[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    return d[0] * d[1] + d[1] * d[2] + d[2] * d[0];
  }
};

PlainBox plain_box(const Triangle& t) {
  PlainBox b;
  for (int a = 0; a < 3; ++a) {
    const auto c = [a](const Vec3& v) { return a == 0 ? v.x : a == 1 ? v.y : v.z; };
    b.lo[a] = std::min({c(t.v[0]), c(t.v[1]), c(t.v[2])});
    b.hi[a] = std::max({c(t.v[0]), c(t.v[1]), c(t.v[2])});
  }
  return b;
}

// The primitives over the finite triangles (their numbers, ascending): runs of consecutive
// numbers, k << 2 | (count - 1). Runs end at the edges of pieces of kRunPiece triangles, which
// threads group apart; the pieces do not depend on the number of threads.
constexpr std::size_t kRunPiece = std::size_t{1} << 16;

std::vector<std::uint32_t> group_primitives(std::span<const Triangle> tris,
                                            std::span<const std::int32_t> finite, bool parallel) {
  const std::size_t pieces = (finite.size() + kRunPiece - 1) / kRunPiece;
  std::vector<std::vector<std::uint32_t>> runs(pieces);
  const auto np = static_cast<std::int64_t>(pieces);
#pragma omp parallel for schedule(dynamic, 1) if (parallel)
  for (std::int64_t piece = 0; piece < np; ++piece) {
    const std::size_t begin = static_cast<std::size_t>(piece) * kRunPiece;
    const std::size_t end = std::min(finite.size(), begin + kRunPiece);
    std::vector<std::uint32_t>& prims = runs[static_cast<std::size_t>(piece)];
    for (std::size_t i = begin; i < end;) {
      const auto k = static_cast<std::size_t>(finite[i]);
      PlainBox run = plain_box(tris[k]);
      std::size_t n = 1;
      for (; n < kGroup && i + n < end && static_cast<std::size_t>(finite[i + n]) == k + n; ++n) {
        const PlainBox t = plain_box(tris[k + n]);
        PlainBox both = run;
        for (int a = 0; a < 3; ++a) {
          both.lo[a] = std::min(both.lo[a], t.lo[a]);
          both.hi[a] = std::max(both.hi[a], t.hi[a]);
        }
        if (!(both.half_area() <= kGroupGrowth * std::max(run.half_area(), t.half_area()))) break;
        run = both;
      }
      prims.push_back(static_cast<std::uint32_t>(k << 2 | (n - 1)));
      i += n;
    }
  }
  std::vector<std::uint32_t> prims;
  std::size_t total = 0;
  for (const auto& r : runs) total += r.size();
  prims.reserve(total);
  for (const auto& r : runs) prims.insert(prims.end(), r.begin(), r.end());
  return prims;
}

}  // namespace

struct RayScene::Callbacks {
  Geometry near, far;
};

namespace {

RTCScene user_scene(RTCDevice device, Geometry& g, std::size_t prims, RayScene::Build build) {
  RTCScene scene = rtcNewScene(device);
  rtcSetSceneBuildQuality(
      scene, build == RayScene::Build::Quick ? RTC_BUILD_QUALITY_LOW : RTC_BUILD_QUALITY_MEDIUM);
  RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
  rtcSetGeometryUserPrimitiveCount(geom, static_cast<unsigned>(prims));
  rtcSetGeometryUserData(geom, &g);
  rtcSetGeometryBoundsFunction(geom, bounds, nullptr);
  rtcSetGeometryOccludedFunction(geom, occluded_callback);
  rtcCommitGeometry(geom);
  rtcAttachGeometry(scene, geom);
  rtcReleaseGeometry(geom);
  rtcCommitScene(scene);
  return scene;
}

}  // namespace

RayScene::RayScene(std::span<const Triangle> tris, int threads, Hierarchy hierarchy, Build build)
    : tris_(tris), build_(build) {
  // A scene too large for the hierarchy is refused here, not from inside a caller's threads.
  if (hierarchy == Hierarchy::Now || tris.size() >= TriangleHierarchy::kMaxTriangles)
    this->hierarchy();
  // Finite triangles only, as in the hierarchy: one with a vertex not finite hides nothing.
  // The scale is the hierarchy's, from the same boxes. A large scene is read on all threads:
  // minima, maxima and the kept order do not depend on how it is shared.
  const auto nt = static_cast<std::int64_t>(tris.size());
  const bool parallel = tris.size() >= kParallelTriangles;
  std::vector<unsigned char> is_finite(tris.size());
  double scale = 0;
#pragma omp parallel for reduction(max : scale) if (parallel)
  for (std::int64_t k = 0; k < nt; ++k) {
    double box[6];
    is_finite[static_cast<std::size_t>(k)] =
        TriangleHierarchy::parallelogram_box(tris[static_cast<std::size_t>(k)], box, scale);
  }
  std::vector<std::int32_t> finite;
  finite.reserve(tris.size());
  for (std::size_t k = 0; k < tris.size(); ++k)
    if (is_finite[k]) finite.push_back(static_cast<std::int32_t>(k));
  std::vector<unsigned char>().swap(is_finite);
  // The image test's margins (see hidden_points.cpp) up to the steepest slope traced.
  const double dz = rounding_margin(scale);
  double pad[3] = {dz * (1 + kMaxSlope), dz * (1 + kMaxSlope), dz};
  double lx = HUGE_VAL, ly = HUGE_VAL, lz = HUGE_VAL, hx = -HUGE_VAL, hy = -HUGE_VAL,
         hz = -HUGE_VAL;
  const auto nf = static_cast<std::int64_t>(finite.size());
#pragma omp parallel for reduction(min : lx, ly, lz) reduction(max : hx, hy, hz) if (parallel)
  for (std::int64_t i = 0; i < nf; ++i) {
    for (const bool far : {false, true}) {
      double lo[3], hi[3];
      box_of(tris[static_cast<std::size_t>(finite[static_cast<std::size_t>(i)])], far, pad, lo,
             hi);
      lx = std::min(lx, lo[0]);
      ly = std::min(ly, lo[1]);
      lz = std::min(lz, lo[2]);
      hx = std::max(hx, hi[0]);
      hy = std::max(hy, hi[1]);
      hz = std::max(hz, hi[2]);
    }
  }
  lo_[0] = lx;
  lo_[1] = ly;
  lo_[2] = lz;
  hi_[0] = hx;
  hi_[1] = hy;
  hi_[2] = hz;
  if (finite.empty()) return;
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
  group_normals(tris, finite, scale, parallel);
  prims_ = group_primitives(tris, finite, parallel);
  callbacks_ = std::make_unique<Callbacks>(
      Callbacks{{tris, prims_.data(), false, {pad[0], pad[1], pad[2]}},
                {tris, prims_.data(), true, {pad[0], pad[1], pad[2]}}});
  threads_ = threads > 0 ? threads : omp_get_max_threads();
}

const TriangleHierarchy& RayScene::hierarchy() const {
  std::call_once(hierarchy_made_, [&] {
    hierarchy_ = std::make_unique<TriangleHierarchy>(tris_);
    hierarchy_->item_boxes();  // with the hierarchy, not at a cast inside the casters' threads
  });
  return *hierarchy_;
}

// Embree's device and scenes are made when the first ray needs them: a job whose calls all
// bin (few triangles per point) never starts Embree's threads nor holds its hierarchy.
RTCSceneTy* RayScene::embree_scene(bool far) const {
  std::call_once(device_made_, [&] {
    const std::string config = "threads=" + std::to_string(threads_);
    device_ = rtcNewDevice(config.c_str());
    if (device_) scene_ = user_scene(device_, callbacks_->near, prims_.size(), build_);
    if (device_ && rtcGetDeviceError(device_) != RTC_ERROR_NONE) scene_ = nullptr;
  });
  if (!far || !scene_) return scene_;
  std::call_once(far_made_, [&] {
    far_ = user_scene(device_, callbacks_->far, prims_.size(), build_);
    if (rtcGetDeviceError(device_) != RTC_ERROR_NONE) far_ = nullptr;
  });
  return far_;
}

// An image is thin when rho = eps L^2 / |det| passes kThinRho (L the larger side of the
// image's box, det its computed determinant). The image of a triangle of area A, normal n and
// largest extent D along u has |det| >= 2 A |n.u| / uz - 4 eps L^2 - 24 eps scale (1 + s) L
// (the rounding of det and of the image's vertices; s = |ux/uz| + |uy/uz|), and
// L <= D' (1 + s), D' = D + 8 eps scale: so it is not thin where
// |n.u| >= uz (1 + s)^2 eps (D'^2 (1 / kThinRho + 4) + 24 D' scale) / (2 A). The factor below
// is above that, and thin() doubles it. A triangle with no area makes every direction thin.
void RayScene::group_normals(std::span<const Triangle> tris, std::span<const std::int32_t> finite,
                             double scale, bool parallel) {
  constexpr double eps = 0x1p-52;
  constexpr int kBins = 16;  // per axis of a cube face
  constexpr std::size_t kGroups = 6 * kBins * kBins;
  std::vector<NormalGroup> all(kGroups);
  std::vector<unsigned char> used(kGroups, 0);
  // Each thread groups its share of the triangles; the groups then take the union.
  const auto merge = [](NormalGroup& group, unsigned char& is_used, const NormalGroup& more) {
    if (!is_used) {
      is_used = 1;
      group = more;
      return;
    }
    for (int a = 0; a < 3; ++a) {
      group.lo[a] = std::min(group.lo[a], more.lo[a]);
      group.hi[a] = std::max(group.hi[a], more.hi[a]);
    }
    group.factor = std::max(group.factor, more.factor);
  };
  const auto sub = [](const Vec3& p, const Vec3& q) {
    return Vec3{p.x - q.x, p.y - q.y, p.z - q.z};
  };
  const auto nf = static_cast<std::int64_t>(finite.size());
#pragma omp parallel if (parallel)
  {
    std::vector<NormalGroup> mine(kGroups);
    std::vector<unsigned char> mine_used(kGroups, 0);
    bool thin_always = false;
#pragma omp for schedule(static) nowait
    for (std::int64_t i = 0; i < nf; ++i) {
      const Triangle& t = tris[static_cast<std::size_t>(finite[static_cast<std::size_t>(i)])];
      const Vec3 e1 = sub(t.v[1], t.v[0]), e2 = sub(t.v[2], t.v[0]);
      const double n[3] = {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                           e1.x * e2.y - e1.y * e2.x};
      const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      double d = 0;
      for (int a = 0; a < 3; ++a) {
        const auto c = [a](const Vec3& v) { return a == 0 ? v.x : a == 1 ? v.y : v.z; };
        d = std::max(d, std::max({c(t.v[0]), c(t.v[1]), c(t.v[2])}) -
                            std::min({c(t.v[0]), c(t.v[1]), c(t.v[2])}));
      }
      d += 8 * eps * scale;
      const double factor = eps * (d * d * (1 / kThinRho + 2) + 12 * d * scale) / (len / 2);
      if (!(len > 0) || !std::isfinite(factor)) {
        thin_always = true;
        continue;
      }
      const double u[3] = {n[0] / len, n[1] / len, n[2] / len};
      int axis = 0;
      for (int a = 1; a < 3; ++a)
        if (std::abs(u[a]) > std::abs(u[axis])) axis = a;
      const auto bin = [](double v) {
        return std::clamp(static_cast<int>((v + 1) / 2 * kBins), 0, kBins - 1);
      };
      const std::size_t g = static_cast<std::size_t>(
          ((2 * axis + (u[axis] < 0)) * kBins + bin(u[(axis + 1) % 3])) * kBins +
          bin(u[(axis + 2) % 3]));
      merge(mine[g], mine_used[g], {{u[0], u[1], u[2]}, {u[0], u[1], u[2]}, factor});
    }
#pragma omp critical
    {
      always_thin_ = always_thin_ || thin_always;
      for (std::size_t g = 0; g < kGroups; ++g)
        if (mine_used[g]) merge(all[g], used[g], mine[g]);
    }
  }
  for (std::size_t g = 0; g < kGroups; ++g)
    if (used[g]) groups_.push_back(all[g]);
}

bool RayScene::thin(const Vec3& u) const {
  if (always_thin_) return true;
  const double slopes = 1 + std::abs(u.x / u.z) + std::abs(u.y / u.z);
  const double w[3] = {u.x, u.y, u.z};
  for (const NormalGroup& g : groups_) {
    // The range of n.u over the group's box of normals, against where an image may be thin.
    double lo = 0, hi = 0;
    for (int a = 0; a < 3; ++a) {
      lo += std::min(g.lo[a] * w[a], g.hi[a] * w[a]);
      hi += std::max(g.lo[a] * w[a], g.hi[a] * w[a]);
    }
    const double limit = 2 * g.factor * u.z * slopes * slopes + 1e-12;
    if (lo < limit && hi > -limit) return true;
  }
  return false;
}

void RayScene::build_in_background() {
  if (callbacks_ && !builder_.joinable()) builder_ = std::thread([this] { embree_scene(false); });
}

RayScene::~RayScene() {
  if (builder_.joinable()) builder_.join();
  if (scene_) rtcReleaseScene(scene_);
  if (far_) rtcReleaseScene(far_);
  if (device_) rtcReleaseDevice(device_);
}

bool RayScene::traces(const Vec3& u) const {
  const double kx = u.x / u.z, ky = u.y / u.z;
  return callbacks_ != nullptr && std::abs(kx) + std::abs(ky) <= kMaxSlope;
}

// The slopes of the lines along u, where they cross the slab of the scene's box in z (the same
// for every line: each passes height 0 at its point) and Embree's direction, whose largest
// component is 1, so a ray runs at most the scene's extent in parameter, which bounds its
// stray from the line.
RayScene::Lines RayScene::lines_along(const Vec3& u) const {
  Lines l{{u.x / u.z, u.y / u.z, 1}, 0, 0, {}};
  const double ta = (lo_[2] - 0.0) / l.k[2], tb = (hi_[2] - 0.0) / l.k[2];
  l.z_in = std::min(ta, tb);
  l.z_out = std::max(ta, tb);
  const double m = std::max({1.0, std::abs(l.k[0]), std::abs(l.k[1])});
  l.dir[0] = static_cast<float>(l.k[0] / m);
  l.dir[1] = static_cast<float>(l.k[1] / m);
  l.dir[2] = static_cast<float>(1 / m);
  return l;
}

// Embree's ray for the line through (x, y, 0) along `lines`: the whole line (a thin image's
// interpolated height rounds as freely as its edges), from where it enters the scene's box;
// false when it misses the box.
bool RayScene::line_ray(double x, double y, const Lines& lines, RTCRay& ray) const {
  const double q[2] = {x, y};
  const double(&k)[3] = lines.k;
  double z0 = -HUGE_VAL, z1 = HUGE_VAL;
  for (int a = 0; a < 2; ++a) {
    if (k[a] == 0) {
      if (q[a] < lo_[a] || q[a] > hi_[a]) z0 = HUGE_VAL;
      continue;
    }
    const double ta = (lo_[a] - q[a]) / k[a], tb = (hi_[a] - q[a]) / k[a];
    z0 = std::max(z0, std::min(ta, tb));
    z1 = std::min(z1, std::max(ta, tb));
  }
  z0 = std::max(z0, lines.z_in);
  z1 = std::min(z1, lines.z_out);
  if (!(z0 <= z1)) return false;
  ray.org_x = static_cast<float>(q[0] + z0 * k[0]);
  ray.org_y = static_cast<float>(q[1] + z0 * k[1]);
  ray.org_z = static_cast<float>(z0);
  ray.dir_x = lines.dir[0];
  ray.dir_y = lines.dir[1];
  ray.dir_z = lines.dir[2];
  ray.tnear = 0;
  ray.tfar = HUGE_VALF;
  ray.time = 0;
  ray.mask = ~0u;
  ray.flags = 0;
  return true;
}

bool RayScene::occluded(const double* qx, const double* qy, const double* pz, std::size_t n,
                        const Vec3& u, std::int32_t* hit, bool thin_images) const {
  // The far halves matter only for directions along which some image may be thin.
  RTCScene near = embree_scene(false), far = thin_images ? embree_scene(true) : nullptr;
  if (!near || (!far && thin_images)) return false;
  const Lines lines = lines_along(u);
  // The images a call's rays make, in a table each thread keeps: a fresh one would be cleared
  // at every call, which costs more than the rays of a small call.
  thread_local TriangleImageCache images;
  images.restart();
  CastContext ctx;
  ctx.images = &images;
  rtcInitIntersectContext(&ctx.rtc);
  ctx.rtc.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;  // one direction, neighbouring points
  ctx.qx = qx;
  ctx.qy = qy;
  ctx.pz = pz;
  ctx.u = u;
  ctx.hit = hit;
  RTCRay ray;
  for (std::size_t r = 0; r < n; ++r) {
    hit[r] = 0;
    if (!line_ray(qx[r], qy[r], lines, ray)) continue;
    ray.id = static_cast<unsigned>(r);
    rtcOccluded1(near, &ctx.rtc, &ray);
    if (hit[r] != 0 || !far) continue;
    ray.tfar = HUGE_VALF;
    rtcOccluded1(far, &ctx.rtc, &ray);
  }
  return true;
}

bool RayScene::lowest_hider(double qx, double qy, const double* pz, const Vec3& u,
                            bool thin_images, std::int32_t& best, std::int32_t stop) const {
  RTCScene near = embree_scene(false), far = thin_images ? embree_scene(true) : nullptr;
  if (!near || (!far && thin_images)) return false;
  const Lines lines = lines_along(u);
  CastContext ctx;
  rtcInitIntersectContext(&ctx.rtc);
  ctx.qx = &qx;
  ctx.qy = &qy;
  ctx.pz = pz;
  ctx.u = u;
  ctx.hit = nullptr;
  ctx.lowest = &best;
  ctx.stop = stop;
  RTCRay ray;
  if (!line_ray(qx, qy, lines, ray)) return true;
  ray.id = 0;
  rtcOccluded1(near, &ctx.rtc, &ray);
  if (!far || best < stop) return true;
  ray.tfar = HUGE_VALF;
  rtcOccluded1(far, &ctx.rtc, &ray);
  return true;
}

}  // namespace gn::tools
