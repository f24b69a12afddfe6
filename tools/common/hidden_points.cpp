#include "tools/common/hidden_points.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gn::tools {

namespace {

constexpr double kEdgeOn = 1e-6;

}  // namespace

bool TriangleImage::make(const Triangle& t, const Vec3& u) {
  q1x = plane_x(t.v[0].x, t.v[0].z, u);
  q1y = plane_y(t.v[0].y, t.v[0].z, u);
  const double q2x = plane_x(t.v[1].x, t.v[1].z, u), q2y = plane_y(t.v[1].y, t.v[1].z, u);
  const double q3x = plane_x(t.v[2].x, t.v[2].z, u), q3y = plane_y(t.v[2].y, t.v[2].z, u);
  minx = std::min({q1x, q2x, q3x});
  maxx = std::max({q1x, q2x, q3x});
  miny = std::min({q1y, q2y, q3y});
  maxy = std::max({q1y, q2y, q3y});
  if (!std::isfinite(minx + maxx + miny + maxy)) return false;
  a = q2x - q1x;
  c = q2y - q1y;
  b = q3x - q1x;
  dd = q3y - q1y;
  det = dd * a - c * b;
  if (!(std::abs(det) >= kEdgeOn)) return false;
  z1 = t.v[0].z;
  z2 = t.v[1].z;
  z3 = t.v[2].z;
  ztop = std::max({z1, z2, z3});
  return true;
}

std::int32_t HiddenPointSearch::run(std::span<const Triangle> tris, const PlanePoints& pts,
                                    const Vec3& u, std::span<std::int32_t> first) {
  const std::size_t np = pts.qx.size();
  std::fill(first.begin(), first.end(), 0);
  if (np == 0) return 0;
  const bool free_points = !pts.z.empty();

  images_.clear();
  for (std::size_t k = 0; k < tris.size(); ++k) {
    Image im;
    if (!im.make(tris[k], u)) continue;
    if (im.minx > pts.bx1 || im.miny > pts.by1 || im.maxx < pts.bx0 || im.maxy < pts.by0) continue;
    im.k = static_cast<std::int32_t>(k + 1);
    images_.push_back(im);
  }
  if (images_.empty()) return 0;

  // Grid over the points' images. Its cell count is cut down when the image boxes would
  // fill too many cells, so memory stays linear in triangles plus points.
  const std::size_t nt = images_.size();
  double gx0 = pts.qx[0], gx1 = gx0, gy0 = pts.qy[0], gy1 = gy0;
  for (std::size_t p = 1; p < np; ++p) {
    gx0 = std::min(gx0, pts.qx[p]);
    gx1 = std::max(gx1, pts.qx[p]);
    gy0 = std::min(gy0, pts.qy[p]);
    gy1 = std::max(gy1, pts.qy[p]);
  }
  const std::size_t budget = 16 * (nt + np) + 4096;
  std::size_t cells = std::max<std::size_t>(1, np / 2);
  PlaneGrid grid;
  cell_range_.resize(4 * nt);
  for (;;) {
    grid = PlaneGrid::over(gx0, gx1, gy0, gy1, cells);
    std::size_t total = 0;
    for (std::size_t i = 0; i < nt; ++i) {
      const Image& im = images_[i];
      std::uint32_t* r = &cell_range_[4 * i];
      r[0] = static_cast<std::uint32_t>(grid.col(im.minx));
      r[1] = static_cast<std::uint32_t>(grid.col(im.maxx));
      r[2] = static_cast<std::uint32_t>(grid.row(im.miny));
      r[3] = static_cast<std::uint32_t>(grid.row(im.maxy));
      total += std::size_t(r[1] - r[0] + 1) * (r[3] - r[2] + 1);
    }
    if (total <= budget || cells == 1) break;
    cells = std::max<std::size_t>(1, cells / 4);
  }

  // Counting sort of the images into the cells their boxes cover, in table order.
  start_.assign(grid.size() + 1, 0);
  const std::size_t gnx = grid.nx();
  for (std::size_t i = 0; i < nt; ++i) {
    const std::uint32_t* r = &cell_range_[4 * i];
    for (std::uint32_t row = r[2]; row <= r[3]; ++row)
      for (std::uint32_t col = r[0]; col <= r[1]; ++col) ++start_[row * gnx + col + 1];
  }
  for (std::size_t c = 0; c < grid.size(); ++c) start_[c + 1] += start_[c];
  entries_.resize(start_.back());
  pos_.assign(start_.begin(), start_.end() - 1);
  for (std::size_t i = 0; i < nt; ++i) {
    const std::uint32_t* r = &cell_range_[4 * i];
    for (std::uint32_t row = r[2]; row <= r[3]; ++row)
      for (std::uint32_t col = r[0]; col <= r[1]; ++col)
        entries_[pos_[row * gnx + col]++] = static_cast<std::uint32_t>(i);
  }

  std::int32_t last = 0;
  for (std::size_t p = 0; p < np; ++p) {
    const double x = pts.qx[p], y = pts.qy[p];
    const double pz = free_points ? pts.z[p] : 0;
    const std::size_t cell = grid.cell(x, y);
    for (std::uint32_t e = start_[cell]; e < start_[cell + 1]; ++e) {
      const Image& im = images_[entries_[e]];
      if (!im.hides(x, y, free_points, pz)) continue;
      first[p] = im.k;
      last = std::max(last, im.k);
      break;
    }
  }
  return last;
}

std::int32_t HiddenPointSearch::run(const TriangleHierarchy& scene, const PlanePoints& pts,
                                    const Vec3& u, std::span<std::int32_t> first) {
  const double kx = u.x / u.z, ky = u.y / u.z;
  if (scene.triangles().size() <= pts.qx.size() || !std::isfinite(kx) || !std::isfinite(ky))
    return run(scene.triangles(), pts, u, first);
  return cast(scene, pts, u, first);
}

// The ray of a point is the line through its image (x, y, 0) along u: (x + z kx, y + z ky, z).
// A triangle whose image test can pass for the point has the point's image within a rounding
// margin of its image box and of the parallelogram its first vertex spans (the tests s, t in
// [0, 1] are each a distance to a line, rounded relative to the image's size; only s + t <= 1
// can be rounded far on a thin image), so the line passes within that margin of the box of
// the parallelogram. The margin is many times the rounding of images at the scene's scale.
// The whole line is taken, not only above the point: a thin image's interpolated height
// rounds as freely as s and t.
std::int32_t HiddenPointSearch::cast(const TriangleHierarchy& scene, const PlanePoints& pts,
                                     const Vec3& u, std::span<std::int32_t> first) {
  using Node = TriangleHierarchy::Node;
  const std::span<const Node> nodes = scene.nodes();
  const std::span<const std::int32_t> items = scene.items();
  const std::span<const Triangle> tris = scene.triangles();
  std::fill(first.begin(), first.end(), 0);
  if (nodes.empty()) return 0;
  const bool free_points = !pts.z.empty();
  const double kx = u.x / u.z, ky = u.y / u.z;
  const double dz = 1e-9 * (1 + scene.scale());
  const double dxy = dz * (1 + std::abs(kx) + std::abs(ky));
  // A line nearly upright in x (or y) is taken as upright: the margin covers its lean.
  const bool slab_x = std::abs(kx) * scene.scale() > 0.25 * dxy;
  const bool slab_y = std::abs(ky) * scene.scale() > 0.25 * dxy;
  const double ikx = slab_x ? 1 / kx : 0, iky = slab_y ? 1 / ky : 0;

  std::int32_t last = 0;
  std::uint32_t stack[64];
  for (std::size_t p = 0; p < pts.qx.size(); ++p) {
    const double x = pts.qx[p], y = pts.qy[p];
    const double pz = free_points ? pts.z[p] : 0;
    const auto meets = [&](const Node& n) {
      if (free_points && !(pz < n.hi[2] + dz)) return false;
      double zlo = n.lo[2] - dz, zhi = n.hi[2] + dz;
      if (slab_x) {
        const double t0 = (n.lo[0] - dxy - x) * ikx, t1 = (n.hi[0] + dxy - x) * ikx;
        zlo = std::max(zlo, std::min(t0, t1));
        zhi = std::min(zhi, std::max(t0, t1));
      } else if (x < n.lo[0] - dxy || x > n.hi[0] + dxy) {
        return false;
      }
      if (slab_y) {
        const double t0 = (n.lo[1] - dxy - y) * iky, t1 = (n.hi[1] + dxy - y) * iky;
        zlo = std::max(zlo, std::min(t0, t1));
        zhi = std::min(zhi, std::max(t0, t1));
      } else if (y < n.lo[1] - dxy || y > n.hi[1] + dxy) {
        return false;
      }
      return zlo <= zhi;
    };
    // The first hiding triangle in table order: subtrees whose smallest number is not below
    // the best found are skipped, and the child with the smaller numbers goes first.
    std::int32_t best = std::numeric_limits<std::int32_t>::max();
    std::uint32_t sp = 0, ni = 0;
    for (;;) {
      const Node& n = nodes[ni];
      if (n.min_k < best && meets(n)) {
        if (n.count == 0) {
          std::uint32_t near = ni + 1, far = n.first;
          if (nodes[far].min_k < nodes[near].min_k) std::swap(near, far);
          stack[sp++] = far;
          ni = near;
          continue;
        }
        for (std::uint32_t i = n.first; i < n.first + n.count && items[i] < best; ++i) {
          TriangleImage im;
          if (im.make(tris[static_cast<std::size_t>(items[i])], u) &&
              im.hides(x, y, free_points, pz)) {
            best = items[i];
            break;
          }
        }
      }
      if (sp == 0) break;
      ni = stack[--sp];
    }
    if (best != std::numeric_limits<std::int32_t>::max()) {
      first[p] = best + 1;
      last = std::max(last, best + 1);
    }
  }
  return last;
}

}  // namespace gn::tools
