#include "tools/common/hidden_points.hpp"

#include <algorithm>
#include <cmath>

namespace gn::tools {

namespace {

constexpr double kEdgeOn = 1e-6;

}  // namespace

std::int32_t HiddenPointSearch::run(std::span<const Triangle> tris, const PlanePoints& pts,
                                    const Vec3& u, std::span<std::int32_t> first) {
  const std::size_t np = pts.qx.size();
  std::fill(first.begin(), first.end(), 0);
  if (np == 0) return 0;
  const bool free_points = !pts.z.empty();

  images_.clear();
  for (std::size_t k = 0; k < tris.size(); ++k) {
    const Triangle& t = tris[k];
    Image im;
    const double q1x = plane_x(t.v[0].x, t.v[0].z, u), q1y = plane_y(t.v[0].y, t.v[0].z, u);
    const double q2x = plane_x(t.v[1].x, t.v[1].z, u), q2y = plane_y(t.v[1].y, t.v[1].z, u);
    const double q3x = plane_x(t.v[2].x, t.v[2].z, u), q3y = plane_y(t.v[2].y, t.v[2].z, u);
    im.minx = std::min({q1x, q2x, q3x});
    im.maxx = std::max({q1x, q2x, q3x});
    im.miny = std::min({q1y, q2y, q3y});
    im.maxy = std::max({q1y, q2y, q3y});
    if (im.minx > pts.bx1 || im.miny > pts.by1 || im.maxx < pts.bx0 || im.maxy < pts.by0) continue;
    // An image that is not finite (a direction grazing the plane) cannot contain a point.
    if (!std::isfinite(im.minx + im.maxx + im.miny + im.maxy)) continue;
    im.a = q2x - q1x;
    im.c = q2y - q1y;
    im.b = q3x - q1x;
    im.dd = q3y - q1y;
    im.det = im.dd * im.a - im.c * im.b;
    if (!(std::abs(im.det) >= kEdgeOn)) continue;  // seen edge-on
    im.q1x = q1x;
    im.q1y = q1y;
    im.z1 = t.v[0].z;
    im.z2 = t.v[1].z;
    im.z3 = t.v[2].z;
    im.ztop = std::max({im.z1, im.z2, im.z3});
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
      if (free_points && !(pz < im.ztop)) continue;
      if (x < im.minx || x > im.maxx || y < im.miny || y > im.maxy) continue;
      const double dx = x - im.q1x, dy = y - im.q1y;
      const double s = (dx * im.dd - dy * im.b) / im.det;
      const double t = (im.a * dy - dx * im.c) / im.det;
      if (!(s >= 0 && s <= 1 && t >= 0 && t <= 1 && s + t <= 1)) continue;
      if (free_points && !((1 - s - t) * im.z1 + s * im.z2 + t * im.z3 >= pz)) continue;
      first[p] = im.k;
      last = std::max(last, im.k);
      break;
    }
  }
  return last;
}

}  // namespace gn::tools
