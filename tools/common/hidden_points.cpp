#include "tools/common/hidden_points.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gn::tools {

namespace {

constexpr double kEdgeOn = 1e-6;
// The binned search's cells are at most this many times as wide as high, or as high as wide.
constexpr double kMaxAspect = 16;

// The box, in the turned axes, of where a point can pass the image's test: the parallelogram
// the first vertex spans with the other two (see cast below), with a margin for rounding.
struct TurnedBox {
  double a0 = HUGE_VAL, a1 = -HUGE_VAL, b0 = HUGE_VAL, b1 = -HUGE_VAL;
};

template <class Along, class Across>
TurnedBox turned_box(const TriangleImage& im, Along along, Across across) {
  TurnedBox box;
  const double xs[4] = {im.q1x, im.q1x + im.a, im.q1x + im.b, im.q1x + im.a + im.b};
  const double ys[4] = {im.q1y, im.q1y + im.c, im.q1y + im.dd, im.q1y + im.c + im.dd};
  for (int i = 0; i < 4; ++i) {
    const double a = along(xs[i], ys[i]), b = across(xs[i], ys[i]);
    box.a0 = std::min(box.a0, a);
    box.a1 = std::max(box.a1, a);
    box.b0 = std::min(box.b0, b);
    box.b1 = std::max(box.b1, b);
  }
  const double margin =
      1e-9 *
      (1 + std::max({std::abs(im.minx), std::abs(im.maxx), std::abs(im.miny), std::abs(im.maxy),
                     std::abs(im.a) + std::abs(im.b), std::abs(im.c) + std::abs(im.dd)}));
  box.a0 -= margin;
  box.a1 += margin;
  box.b0 -= margin;
  box.b1 += margin;
  return box;
}

// The points of the binned search are tested a few of a cell at a time against one image: 4
// side by side where the processor has 256-bit vectors, 2 otherwise. The tables of points are
// padded for the widest.
constexpr std::size_t kMaxLanes = 4;

template <int L>
struct LaneTypes;
template <>
struct LaneTypes<2> {
  using Value = double __attribute__((vector_size(16)));
  using Mask = std::int64_t __attribute__((vector_size(16)));
};
template <>
struct LaneTypes<4> {
  using Value = double __attribute__((vector_size(32)));
  using Mask = std::int64_t __attribute__((vector_size(32)));
};

// How many points are tested side by side.
int lanes() {
#if defined(__x86_64__)
  static const int n = __builtin_cpu_supports("avx2") ? 4 : 2;
  return n;
#else
  return 2;
#endif
}

// Lane i's verdict (all bits set or none) as bit i.
inline unsigned lane_bits(const LaneTypes<2>::Mask& m) {
#if defined(__x86_64__)
  return static_cast<unsigned>(_mm_movemask_pd(reinterpret_cast<__m128d>(m)));
#else
  return static_cast<unsigned>(m[0] & 1) | static_cast<unsigned>(m[1] & 2);
#endif
}
#if defined(__x86_64__)
__attribute__((target("avx2"))) inline unsigned lane_bits(const LaneTypes<4>::Mask& m) {
  return static_cast<unsigned>(_mm256_movemask_pd(reinterpret_cast<__m256d>(m)));
}
#endif

// The image test of TriangleImage::hides for L points at once, with the same operations in
// every lane in the same order; the file is built without fused products, so each lane's verdict
// is the scalar test's bit for bit (a point not finite fails the division's tests, as there).
// Lane i of `in` becomes all ones where it hides point i, else zero. The lanes tested are those
// of `open`: the others, and all when none of them lies in the image's box (then false), end
// before the divisions.
template <int L, bool Free>
inline void hides_lanes(const TriangleImage& im, const typename LaneTypes<L>::Value& x,
                        const typename LaneTypes<L>::Value& y,
                        const typename LaneTypes<L>::Value& pz,
                        const typename LaneTypes<L>::Mask& open, typename LaneTypes<L>::Mask& in) {
  using Value = typename LaneTypes<L>::Value;
  in = ~((x < im.minx) | (x > im.maxx) | (y < im.miny) | (y > im.maxy)) & open;
  if (Free) in &= pz < im.ztop;
  if (lane_bits(in) == 0) return;
  const Value dx = x - im.q1x, dy = y - im.q1y;
  const Value s = (dx * im.dd - dy * im.b) / im.det;
  const Value t = (im.a * dy - dx * im.c) / im.det;
  in &= (s >= 0) & (s <= 1) & (t >= 0) & (t <= 1) & (s + t <= 1);
  if (Free) in &= (1 - s - t) * im.z1 + s * im.z2 + t * im.z3 >= pz;
}

// What the binned search's tests read: the images, the images of each cell (start, entries) and
// the points of each cell (point_start, then side by side x, y, z and the point's number). The
// entries are 16-bit where a block has at most 65536 images.
template <class Entry>
struct CellTables {
  const HiddenPointSearch::Image* images;
  const std::uint32_t* start;
  const Entry* entries;
  const std::uint32_t* point_start;
  const double *x, *y, *z;
  const std::uint32_t* point;
  std::size_t cells;
};

// Each group of L points of a cell against the cell's images in table order until every point
// has a hider. Whether an image hides a lane changes from image to image at random, so no branch
// depends on it: a lane's hider is set by masks, and the group ends when no lane is open.
template <int L, bool Free, class Entry>
inline std::int32_t test_cells_in_lanes(const CellTables<Entry>& t, std::int32_t* first) {
  using Value = typename LaneTypes<L>::Value;
  using Mask = typename LaneTypes<L>::Mask;
  std::int32_t last = 0;
  for (std::size_t cell = 0; cell < t.cells; ++cell) {
    const std::uint32_t e0 = t.start[cell], e1 = t.start[cell + 1];
    for (std::uint32_t i = t.point_start[cell]; i < t.point_start[cell + 1]; i += L) {
      const std::uint32_t n = std::min<std::uint32_t>(L, t.point_start[cell + 1] - i);
      Value x, y, z;
      std::memcpy(&x, t.x + i, sizeof x);
      std::memcpy(&y, t.y + i, sizeof y);
      std::memcpy(&z, t.z + i, sizeof z);
      Mask open{}, hider{}, hit;  // the lanes of points without a hider yet; the hiders found
      for (int l = 0; l < L; ++l) open[l] = static_cast<std::uint32_t>(l) < n ? -1 : 0;
      for (std::uint32_t e = e0; e < e1; ++e) {
        const HiddenPointSearch::Image& im = t.images[t.entries[e]];
        hides_lanes<L, Free>(im, x, y, z, open, hit);
        hider |= hit & im.k;
        open &= ~hit;
        if (lane_bits(open) == 0) break;
      }
      for (std::uint32_t l = 0; l < n; ++l) {
        if (hider[l] == 0) continue;
        first[t.point[i + l]] = static_cast<std::int32_t>(hider[l]);
        last = std::max(last, static_cast<std::int32_t>(hider[l]));
      }
    }
  }
  return last;
}

// Each is built with all it calls inlined (flatten), so that the lanes' operations are those of
// its instruction set.
template <bool Free, class Entry>
__attribute__((flatten)) std::int32_t test_cells_in_pairs(const CellTables<Entry>& t,
                                                          std::int32_t* first) {
  return test_cells_in_lanes<2, Free>(t, first);
}
#if defined(__x86_64__)
template <bool Free, class Entry>
__attribute__((target("avx2"), flatten)) std::int32_t test_cells_in_fours(
    const CellTables<Entry>& t, std::int32_t* first) {
  return test_cells_in_lanes<4, Free>(t, first);
}
#endif

// A point's ray met by the hierarchy's boxes: the line through its image (x, y, 0) along the
// direction, with the margins, x + dxy and x - dxy (y likewise), and its height.
struct BoxRay {
  double xa, xb, ya, yb, pz;
};
// What the rays of a direction share: inverse slopes, the height margin, free points or not.
struct RayLine {
  double ikx, iky, dz;
  bool free;
};

// Where the ray enters a box widened by the margins (its height), +inf when it misses it. A
// ray upright in x (or y) has an infinite inverse slope: its slab is the whole line or
// nothing, and the one undefined product (a box side through the ray) yields a NaN that min
// and max ignore.
inline __attribute__((always_inline)) double ray_entry(const RayLine& l, const BoxRay& r, double lx,
                                                       double ly, double lz, double hx, double hy,
                                                       double hz) {
  const bool below_top = !l.free || r.pz < hz + l.dz;
  const double tx0 = (lx - r.xa) * l.ikx, tx1 = (hx - r.xb) * l.ikx;
  const double ty0 = (ly - r.ya) * l.iky, ty1 = (hy - r.yb) * l.iky;
  const double zlo = std::max({lz - l.dz, std::min(tx0, tx1), std::min(ty0, ty1)});
  const double zhi = std::min({hz + l.dz, std::max(tx0, tx1), std::max(ty0, ty1)});
  return below_top & (zlo <= zhi) ? zlo : HUGE_VAL;
}

// The triangle among hint (1-based) and those beside it in the table (the other half of a
// quad) that hides (x, y) at height pz (free points), 1-based; 0 when none does. image(k) is
// the image of triangle k (1-based) along the direction, null when it has none.
template <class ImageOf>
std::int32_t hint_hider(std::int32_t hint, ImageOf&& image, double x, double y, bool free,
                        double pz) {
  for (const std::int32_t k : {hint, hint - 1, hint + 1}) {
    const TriangleImage* im = image(k);
    if (im != nullptr && im->hides(x, y, free, pz)) return k;
  }
  return 0;
}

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
  return run_blocks(tris, pts, u, first, kBlock);
}

std::int32_t HiddenPointSearch::run(std::span<const Triangle> tris, const PlanePoints& pts,
                                    const Vec3& u, std::span<std::int32_t> first,
                                    std::span<const std::int32_t> hints) {
  return run_blocks(tris, pts, u, first, kBlock, hints);
}

std::size_t HiddenPointSearch::test_hints(std::size_t k0, std::size_t k1, const PlanePoints& pts,
                                          std::span<const std::int32_t> hints,
                                          std::span<std::int32_t> first) {
  const bool free_points = !pts.z.empty();
  std::size_t hinted = 0;
  const std::size_t np = first.size();
  // The image kept of triangle k (1-based), null when the block kept none.
  const auto image_of = [&](std::int32_t k) -> const Image* {
    if (k <= static_cast<std::int64_t>(k0) || k > static_cast<std::int64_t>(k1)) return nullptr;
    const std::int32_t i = slot_[static_cast<std::size_t>(k) - 1 - k0];
    return i < 0 ? nullptr : &images_[static_cast<std::size_t>(i)];
  };
  constexpr std::size_t kAhead = 8;
  const Image* neighbour = nullptr;
  for (std::size_t p = 0; p < np; ++p) {
    if (p + kAhead < np) {
      if (const Image* next = image_of(hints[p + kAhead])) {
        __builtin_prefetch(next);
        __builtin_prefetch(reinterpret_cast<const char*>(next) + 64);
      }
    }
    if (first[p] != 0) continue;
    const double x = pts.qx[p], y = pts.qy[p], pz = free_points ? pts.z[p] : 0;
    // The hint or a triangle beside it, else what hid the point before this one.
    const std::int32_t k = hint_hider(hints[p], image_of, x, y, free_points, pz);
    const Image* hider = k != 0 ? image_of(k) : nullptr;
    if (hider == nullptr && neighbour != nullptr && neighbour->k != hints[p] &&
        neighbour->hides(x, y, free_points, pz))
      hider = neighbour;
    if (hider == nullptr) continue;
    neighbour = hider;
    first[p] = hider->k;
    ++hinted;
  }
  return hinted;
}

std::int32_t HiddenPointSearch::run_blocks(std::span<const Triangle> tris, const PlanePoints& pts,
                                           const Vec3& u, std::span<std::int32_t> first,
                                           std::size_t block_size,
                                           std::span<const std::int32_t> hints) {
  const std::size_t np = pts.qx.size();
  std::fill(first.begin(), first.end(), 0);
  if (np == 0) return 0;
  const bool free_points = !pts.z.empty();

  // The grid's axes: along the direction's azimuth and across it (any pair at the zenith).
  const double h = std::hypot(u.x, u.y);
  const double ca = h > 0 ? u.x / h : 1, sa = h > 0 ? u.y / h : 0;
  const auto along = [&](double x, double y) { return ca * x + sa * y; };
  const auto across = [&](double x, double y) { return ca * y - sa * x; };

  bool turned_points = false;  // pa_, pb_ hold the points in the turned axes

  // The triangles go in blocks of table order, binned and tested block after block: a point
  // hidden in one block keeps its first hider, as every later block's numbers are larger. So
  // the images held at a time, a thread's largest table, do not grow with the whole scene.
  const std::size_t block = std::max(block_size, np);
  std::int32_t last = 0;
  for (std::size_t k0 = 0; k0 < tris.size(); k0 += block) {
    const std::size_t k1 = std::min(tris.size(), k0 + block);
    // Room for every image of the block at once: a table grown image by image would leave the
    // memory of its smaller copies to each thread. Each image is made in its place and kept by
    // counting it, not copied in: the copy was a fifth of the binning's time.
    // The room is left uninitialised, so that only the images kept touch its memory.
    if (image_room_ < k1 - k0) {
      images_.reset();
      images_ = std::make_unique_for_overwrite<Image[]>(k1 - k0);
      image_room_ = k1 - k0;
    }
    // With hints, where each triangle's image was kept (slot_, -1 where none was).
    if (!hints.empty()) slot_.assign(k1 - k0, -1);
    std::size_t nt = 0;
    for (std::size_t k = k0; k < k1; ++k) {
      Image& im = images_[nt];
      if (!im.make(tris[k], u)) continue;
      if (im.minx > pts.bx1 || im.miny > pts.by1 || im.maxx < pts.bx0 || im.maxy < pts.by0)
        continue;
      im.k = static_cast<std::int32_t>(k + 1);
      if (!hints.empty()) slot_[k - k0] = static_cast<std::int32_t>(nt);
      ++nt;
    }
    if (nt == 0) continue;
    // Points hidden by their hints are not binned; their first hiders are searched below
    // once the cells are filled.
    const std::size_t hinted = hints.empty() ? 0 : test_hints(k0, k1, pts, hints, first);

    // Grid over the points' images, in the plane's axes or in the turned ones, whichever the
    // image boxes fill fewer cells of (upright faces seen low stretch along the azimuth; turned
    // boxes hold a parallelogram, and near the zenith the plane's boxes are the smaller). Its
    // cell count is cut down when the boxes would fill too many cells, so memory stays linear
    // in triangles plus points.
    // The cells take the shape of the images' boxes on the whole (their mean width over their
    // mean height in the frame): for cells of one area, boxes then cover the fewest cells.
    double aspect[2] = {1, 1};  // plane frame, turned frame
    const auto grid_over = [&](bool turned, std::size_t cells) {
      const std::span<const double> gx = turned ? std::span<const double>(pa_) : pts.qx;
      const std::span<const double> gy = turned ? std::span<const double>(pb_) : pts.qy;
      const auto [x0, x1] = std::minmax_element(gx.begin(), gx.end());
      const auto [y0, y1] = std::minmax_element(gy.begin(), gy.end());
      return PlaneGrid::over(*x0, *x1, *y0, *y1, cells, aspect[turned ? 1 : 0]);
    };
    // The cells an image's box covers in the frame: first and last column, first and last row.
    const auto cover = [&](const Image& im, bool turned, const PlaneGrid& g, std::uint32_t* r)
        __attribute__((always_inline)) {
      if (turned) {
        const TurnedBox box = turned_box(im, along, across);
        r[0] = static_cast<std::uint32_t>(g.col(box.a0));
        r[1] = static_cast<std::uint32_t>(g.col(box.a1));
        r[2] = static_cast<std::uint32_t>(g.row(box.b0));
        r[3] = static_cast<std::uint32_t>(g.row(box.b1));
      } else {
        r[0] = static_cast<std::uint32_t>(g.col(im.minx));
        r[1] = static_cast<std::uint32_t>(g.col(im.maxx));
        r[2] = static_cast<std::uint32_t>(g.row(im.miny));
        r[3] = static_cast<std::uint32_t>(g.row(im.maxy));
      }
      return std::size_t(r[1] - r[0] + 1) * (r[3] - r[2] + 1);
    };
    const std::size_t budget = 16 * (nt + np) + 4096;
    // About as many points a cell as are tested side by side.
    std::size_t cells =
        std::max<std::size_t>(1, (np - hinted) / static_cast<std::size_t>(lanes()));
    // The frame with fewer point-image pairs to test: a table of the points per cell, summed
    // from the grid's corner, gives the points in a box's cells at once; a few hundred images
    // and a few thousand points tell the frames apart.
    const auto pairs = [&](bool turned) {
      const PlaneGrid g = grid_over(turned, cells);
      const std::size_t w = g.nx() + 1;
      sums_.assign(w * (g.ny() + 1), 0);
      const std::span<const double> gx = turned ? std::span<const double>(pa_) : pts.qx;
      const std::span<const double> gy = turned ? std::span<const double>(pb_) : pts.qy;
      for (std::size_t p = 0; p < np; p += 1 + np / 4096)
        ++sums_[(g.row(gy[p]) + 1) * w + g.col(gx[p]) + 1];
      for (std::size_t r = 1; r <= g.ny(); ++r)
        for (std::size_t c = 1; c < w; ++c)
          sums_[r * w + c] +=
              sums_[r * w + c - 1] + sums_[(r - 1) * w + c] - sums_[(r - 1) * w + c - 1];
      std::size_t total = 0;
      std::uint32_t r[4];
      for (std::size_t i = 0; i < nt; i += 1 + nt / 256) {
        cover(images_[i], turned, g, r);
        total += sums_[(r[3] + 1) * w + r[1] + 1] - sums_[r[2] * w + r[1] + 1] -
                 sums_[(r[3] + 1) * w + r[0]] + sums_[r[2] * w + r[0]];
      }
      return total;
    };
    // Turned boxes hold a parallelogram: where they are not smaller than the plane's boxes
    // (short images, a sun high up) the plane's frame is kept without counting pairs, which
    // costs more than testing on small scenes with many points.
    double plane_area = 0, turned_area = 0;
    double widths[2] = {0, 0}, heights[2] = {0, 0};
    for (std::size_t i = 0; i < nt; i += 1 + nt / 256) {
      const Image& im = images_[i];
      const TurnedBox box = turned_box(im, along, across);
      plane_area += (im.maxx - im.minx) * (im.maxy - im.miny);
      turned_area += (box.a1 - box.a0) * (box.b1 - box.b0);
      widths[0] += im.maxx - im.minx;
      heights[0] += im.maxy - im.miny;
      widths[1] += box.a1 - box.a0;
      heights[1] += box.b1 - box.b0;
    }
    for (int f = 0; f < 2; ++f) {
      const double r = widths[f] / heights[f];
      aspect[f] = std::isnan(r) ? 1 : std::clamp(r, 1 / kMaxAspect, kMaxAspect);
    }
    if (turned_area < plane_area && !turned_points) {
      pa_.resize(np);
      pb_.resize(np);
      for (std::size_t p = 0; p < np; ++p) {
        pa_[p] = along(pts.qx[p], pts.qy[p]);
        pb_[p] = across(pts.qx[p], pts.qy[p]);
      }
      turned_points = true;
    }
    const bool turned = turned_area < plane_area && pairs(true) < pairs(false);
    const std::span<const double> cx = turned ? std::span<const double>(pa_) : pts.qx;
    const std::span<const double> cy = turned ? std::span<const double>(pb_) : pts.qy;
    PlaneGrid grid;
    cell_range_.resize(4 * nt);
    for (;;) {
      grid = grid_over(turned, cells);
      std::size_t total = 0;
      if (turned)
        for (std::size_t i = 0; i < nt; ++i)
          total += cover(images_[i], true, grid, &cell_range_[4 * i]);
      else
        for (std::size_t i = 0; i < nt; ++i)
          total += cover(images_[i], false, grid, &cell_range_[4 * i]);
      if (total <= budget || cells == 1) break;
      cells = std::max<std::size_t>(1, cells / 4);
    }

    // Counting sort of the images into the cells their boxes cover, in table order. A box
    // counts in each of its rows where its columns begin and after they end (rows one column
    // wider than the grid's); the sums along a row then give each cell's count.
    const std::size_t gnx = grid.nx();
    row_edges_.assign((gnx + 1) * grid.ny(), 0);
    // The ranges are read into locals: the tables share their type, so the compiler would
    // reload them at every row.
    for (std::size_t i = 0; i < nt; ++i) {
      const std::uint32_t c0 = cell_range_[4 * i], c1 = cell_range_[4 * i + 1];
      const std::uint32_t r0 = cell_range_[4 * i + 2], r1 = cell_range_[4 * i + 3];
      for (std::uint32_t row = r0; row <= r1; ++row) {
        std::uint32_t* edges = &row_edges_[row * (gnx + 1)];
        ++edges[c0];
        --edges[c1 + 1];  // counts wrap around: each row's sums are never below zero
      }
    }
    start_.resize(grid.size() + 1);
    start_[0] = 0;
    for (std::size_t row = 0, c = 0; row < grid.ny(); ++row) {
      std::uint32_t count = 0;
      for (std::size_t col = 0; col < gnx; ++col, ++c) {
        count += row_edges_[row * (gnx + 1) + col];
        start_[c + 1] = start_[c] + count;
      }
    }
    // Half the room where the images' numbers fit 16 bits: the entries, some 1.2 MB at 10^4
    // triangles and points, were a thread's largest table beside the images.
    pos_.assign(start_.begin(), start_.end() - 1);
    const auto sort_into = [&](auto* entries) {
      using Entry = std::remove_pointer_t<decltype(entries)>;
      for (std::size_t i = 0; i < nt; ++i) {
        const std::uint32_t c0 = cell_range_[4 * i], c1 = cell_range_[4 * i + 1];
        const std::uint32_t r0 = cell_range_[4 * i + 2], r1 = cell_range_[4 * i + 3];
        for (std::uint32_t row = r0; row <= r1; ++row) {
          std::uint32_t* pos = &pos_[row * gnx];
          for (std::uint32_t col = c0; col <= c1; ++col)
            entries[pos[col]++] = static_cast<Entry>(i);
        }
      }
    };
    const bool short_entries = nt <= std::size_t{1} << 16;
    if (short_entries) {
      short_entries_.resize(start_.back());
      sort_into(short_entries_.data());
    } else {
      entries_.resize(start_.back());
      sort_into(entries_.data());
    }

    bin_points(grid, cx, cy, pts, first);
    last =
        std::max(last, short_entries ? test_cells(grid.size(), free_points, short_entries_, first)
                                     : test_cells(grid.size(), free_points, entries_, first));
    if (hinted == 0) continue;
    // A hinted point's first hider is at most its hint and lies among its cell's images, in
    // table order: only the points whose hints exceed the largest first hider so far are
    // searched, from the largest hint down (every earlier point's number is at most `last`).
    const auto first_below = [&](const auto* entries, std::size_t p, std::int32_t best) {
      const std::size_t c = grid.cell(cx[p], cy[p]);
      const double pz = free_points ? pts.z[p] : 0;
      for (std::uint32_t e = start_[c]; e < start_[c + 1]; ++e) {
        const Image& im = images_[entries[e]];
        if (im.k - 1 >= best) break;
        if (im.hides(pts.qx[p], pts.qy[p], free_points, pz)) return im.k - 1;
      }
      return best;
    };
    last = largest_of_first(
        first,
        [&](std::size_t p, std::int32_t best, std::int32_t) {
          return short_entries ? first_below(short_entries_.data(), p, best)
                               : first_below(entries_.data(), p, best);
        },
        last);
  }
  return last;
}

void HiddenPointSearch::bin_points(const PlaneGrid& grid, std::span<const double> cx,
                                   std::span<const double> cy, const PlanePoints& pts,
                                   std::span<const std::int32_t> first) {
  const std::size_t np = pts.qx.size();
  point_cell_.resize(np);
  point_start_.assign(grid.size() + 1, 0);
  std::uint32_t* count = point_start_.data() + 1;
  for (std::size_t p = 0; p < np; ++p) {
    if (first[p] != 0) continue;  // hidden in an earlier block
    const auto c = static_cast<std::uint32_t>(grid.cell(cx[p], cy[p]));
    point_cell_[p] = c;
    ++count[c];
  }
  for (std::size_t c = 0; c < grid.size(); ++c) point_start_[c + 1] += point_start_[c];
  // Room for a last group of lanes read past the end.
  const std::size_t n = point_start_.back() + kMaxLanes;
  lane_x_.resize(n);
  lane_y_.resize(n);
  lane_z_.resize(n);  // not read where the points have no heights
  lane_point_.resize(n);
  pos_.assign(point_start_.begin(), point_start_.end() - 1);
  // Through local pointers: written through one table, the others would be read anew each time.
  const std::uint32_t* cell = point_cell_.data();
  std::uint32_t* pos = pos_.data();
  double *x = lane_x_.data(), *y = lane_y_.data(), *z = lane_z_.data();
  std::uint32_t* point = lane_point_.data();
  const bool heights = !pts.z.empty();
  for (std::size_t p = 0; p < np; ++p) {
    if (first[p] != 0) continue;
    const std::uint32_t i = pos[cell[p]]++;
    x[i] = pts.qx[p];
    y[i] = pts.qy[p];
    if (heights) z[i] = pts.z[p];
    point[i] = static_cast<std::uint32_t>(p);
  }
}

template <class Entry>
std::int32_t HiddenPointSearch::test_cells(std::size_t cells, bool free_points,
                                           const std::vector<Entry>& entries,
                                           std::span<std::int32_t> first) {
  const CellTables<Entry> t{images_.get(),       start_.data(),      entries.data(),
                            point_start_.data(), lane_x_.data(),     lane_y_.data(),
                            lane_z_.data(),      lane_point_.data(), cells};
#if defined(__x86_64__)
  if (lanes() == 4)
    return free_points ? test_cells_in_fours<true>(t, first.data())
                       : test_cells_in_fours<false>(t, first.data());
#endif
  return free_points ? test_cells_in_pairs<true>(t, first.data())
                     : test_cells_in_pairs<false>(t, first.data());
}

bool HiddenPointSearch::casts(std::size_t triangles, const PlanePoints& pts, const Vec3& u) const {
  const double kx = u.x / u.z, ky = u.y / u.z;
  // Binning costs about ten nanoseconds per triangle and direction, a ray down the hierarchy
  // about a microsecond: the hierarchy pays off on scenes of many more triangles than points.
  return triangles > kCastRatio * pts.qx.size() && std::isfinite(kx) && std::isfinite(ky);
}

bool HiddenPointSearch::traces(const RayScene& scene, const PlanePoints& pts, const Vec3& u,
                               std::size_t ratio) const {
  return scene.triangles().size() > ratio * pts.qx.size() && scene.traces(u);
}

std::int32_t HiddenPointSearch::run(const TriangleHierarchy& scene, const PlanePoints& pts,
                                    const Vec3& u, std::span<std::int32_t> first) {
  if (!casts(scene.triangles().size(), pts, u)) return run(scene.triangles(), pts, u, first);
  cast(scene, pts, u, first);
  return last_first(scene, pts, u, first);
}

void HiddenPointSearch::mark(const TriangleHierarchy& scene, const PlanePoints& pts, const Vec3& u,
                             std::span<std::int32_t> hidden) {
  if (casts(scene.triangles().size(), pts, u))
    cast(scene, pts, u, hidden);
  else
    run(scene.triangles(), pts, u, hidden);
}

std::int32_t HiddenPointSearch::run(const RayScene& scene, const PlanePoints& pts, const Vec3& u,
                                    std::span<std::int32_t> first,
                                    std::span<const std::int32_t> hints) {
  // Directions too steep for Embree's padding are binned (our hierarchy is built only should
  // Embree fail), in small blocks where many triangles per point go down Embree otherwise.
  if (!traces(scene, pts, u, kTraceRatio))
    return run_blocks(scene.triangles(), pts, u, first,
                      scene.triangles().size() > kTraceRatio * pts.qx.size() ? kMarkBlock : kBlock,
                      hints);
  trace(scene, pts, u, first);
  const std::int32_t last = largest_first(scene, pts, u, first);
  return last >= 0 ? last : last_first(scene.hierarchy(), pts, u, first);
}

std::int32_t HiddenPointSearch::largest_first(const RayScene& scene, const PlanePoints& pts,
                                              const Vec3& u, std::span<std::int32_t> first) {
  const double* pz = pts.z.empty() ? nullptr : pts.z.data();
  const bool thin = scene.thin(u);
  bool cast = true;
  const std::int32_t last =
      largest_of_first(first, [&](std::size_t p, std::int32_t best, std::int32_t stop) {
        cast = cast && scene.lowest_hider(pts.qx[p], pts.qy[p], pz == nullptr ? nullptr : pz + p, u,
                                          thin, best, stop);
        return best;
      });
  return cast ? last : -1;
}

bool HiddenPointSearch::occluded(const RayScene& scene, const PlanePoints& pts, const Vec3& u,
                                 bool thin_images, std::span<std::int32_t> hidden) {
  const std::size_t np = pts.qx.size();
  const bool free_points = !pts.z.empty();
  cast_x_.resize(np);
  cast_y_.resize(np);
  cast_z_.resize(free_points ? np : 0);
  cast_point_.resize(np);
  cast_hit_.resize(np);
  hint_images_.restart();
  const std::span<const Triangle> tris = scene.triangles();
  const auto image_of = [&](std::int32_t k) -> const TriangleImage* {
    if (k < 1 || k > static_cast<std::int64_t>(tris.size())) return nullptr;
    return hint_images_.get(tris, static_cast<std::size_t>(k - 1), u);
  };
  std::size_t n = 0;
  for (std::size_t p = 0; p < np; ++p) {
    const double pz = free_points ? pts.z[p] : 0;
    if (hidden[p] != 0) {
      hidden[p] = hint_hider(hidden[p], image_of, pts.qx[p], pts.qy[p], free_points, pz);
      if (hidden[p] != 0) continue;
    }
    cast_x_[n] = pts.qx[p];
    cast_y_[n] = pts.qy[p];
    if (free_points) cast_z_[n] = pz;
    cast_point_[n++] = static_cast<std::uint32_t>(p);
  }
  if (n == 0) return true;
  if (!scene.occluded(cast_x_.data(), cast_y_.data(), free_points ? cast_z_.data() : nullptr, n,
                      u, cast_hit_.data(), thin_images))
    return false;
  for (std::size_t i = 0; i < n; ++i) hidden[cast_point_[i]] = cast_hit_[i];
  return true;
}

void HiddenPointSearch::mark(const RayScene& scene, const PlanePoints& pts, const Vec3& u,
                             std::span<std::int32_t> hidden) {
  if (traces(scene, pts, u, kMarkRatio))
    trace(scene, pts, u, hidden);
  else
    run_blocks(scene.triangles(), pts, u, hidden,
               scene.triangles().size() > kMarkRatio * pts.qx.size() ? kMarkBlock : kBlock);
}

void HiddenPointSearch::trace(const RayScene& scene, const PlanePoints& pts, const Vec3& u,
                              std::span<std::int32_t> hidden) {
  if (!scene.occluded(pts.qx.data(), pts.qy.data(), pts.z.empty() ? nullptr : pts.z.data(),
                      pts.qx.size(), u, hidden.data()))
    cast(scene.hierarchy(), pts, u, hidden);
}

namespace {

constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();

// The rays of one direction down our own hierarchy. The ray of a point is the line through its
// image (x, y, 0) along u: (x + z kx, y + z ky, z). A triangle whose image test can pass for the
// point has the point's image within a rounding margin of its image box and of the
// parallelogram its first vertex spans (the tests s, t in [0, 1] are each a distance to a line,
// rounded relative to the image's size; only s + t <= 1 can be rounded far on a thin image),
// so the line passes within that margin of the box of the parallelogram. The margin is many
// times the rounding of images at the scene's scale. The whole line is taken, not only above
// the point: a thin image's interpolated height rounds as freely as s and t.
class HierarchyCast {
 public:
  using Node = TriangleHierarchy::Node;
  static constexpr int kWidth = TriangleHierarchy::kWidth;
  static constexpr std::size_t kPacket = 8;

  HierarchyCast(const TriangleHierarchy& scene, const PlanePoints& pts, const Vec3& u)
      : nodes_(scene.nodes()),
        items_(scene.items()),
        boxes_(scene.item_boxes()),
        tris_(scene.triangles()),
        pts_(pts),
        u_(u),
        free_(!pts.z.empty()) {
    const double kx = u.x / u.z, ky = u.y / u.z;
    const double dz = rounding_margin(scene.scale());
    dxy_ = dz * (1 + std::abs(kx) + std::abs(ky));
    line_ = RayLine{1 / kx, 1 / ky, dz, free_};
  }

  // The smallest number below `best` of a triangle that hides point p, going down the
  // hierarchy until one numbered below `stop` turns up; `best` when there is none. The ray
  // climbs from the point: boxes it enters lower go first, so a hiding triangle turns up early.
  std::int32_t trace(std::size_t p, std::int32_t best, std::int32_t stop) const;
  // Whether each point of p0 .. p0 + n - 1 (n <= kPacket) is hidden, by the first hiding
  // triangle met along its ray: hidden[r] its 1-based number, 0 when none. The rays go down
  // together: they meet mostly the same boxes, so a node is fetched once for the packet and a
  // triangle's image made once for it.
  void trace_packet(std::size_t p0, std::size_t n, std::int32_t* hidden) const;

 private:
  // Each level leaves at most kWidth - 1 children waiting.
  static constexpr std::size_t kStack = (kWidth - 1) * 32;

  BoxRay box_ray(std::size_t p) const {
    const double x = pts_.qx[p], y = pts_.qy[p];
    return BoxRay{x + dxy_, x - dxy_, y + dxy_, y - dxy_, free_ ? pts_.z[p] : 0};
  }
  // A ray waits mostly on memory: the children of a node (a node, or a leaf's boxes, items
  // and triangles) are fetched while its boxes are tested.
  __attribute__((always_inline)) void fetch_children(const Node& n) const {
    for (int c = 0; c < kWidth; ++c) {
      const std::uint32_t ref = n.index(c);
      if (n.count(c) == 0) {
        __builtin_prefetch(&nodes_[ref]);
        continue;
      }
      __builtin_prefetch(&boxes_[6 * ref]);
      __builtin_prefetch(&boxes_[6 * ref] + 16);
      __builtin_prefetch(&items_[ref]);
    }
  }
  // A ray goes down the nearest child it enters first: the children in the order of the
  // heights where the ray enters them (ties in child order).
  __attribute__((always_inline)) static void by_entry(const double (&z)[kWidth],
                                                      int (&order)[kWidth]) {
    for (int c = 0; c < kWidth; ++c) {
      int j = c;
      for (; j > 0 && z[order[j - 1]] > z[c]; --j) order[j] = order[j - 1];
      order[j] = c;
    }
  }

  std::span<const Node> nodes_;
  std::span<const std::int32_t> items_;
  std::span<const float> boxes_;
  std::span<const Triangle> tris_;
  const PlanePoints& pts_;
  Vec3 u_;
  bool free_;
  double dxy_;
  RayLine line_;
};

std::int32_t HierarchyCast::trace(std::size_t p, std::int32_t best, std::int32_t stop) const {
  struct Pending {
    std::uint32_t node;
    std::int32_t min_k;
  };
  const double x = pts_.qx[p], y = pts_.qy[p];
  const double pz = free_ ? pts_.z[p] : 0;
  const BoxRay ray = box_ray(p);
  const auto entry = [&](double lx, double ly, double lz, double hx, double hy, double hz)
      __attribute__((always_inline)) {
    return ray_entry(line_, ray, lx, ly, lz, hx, hy, hz);
  };
  const auto leaf = [&](std::uint32_t begin, std::uint32_t count) {
    for (std::uint32_t i = begin; i < begin + count && items_[i] < best; ++i) {
      const float* bx = &boxes_[6 * i];
      if (count > 1 && entry(bx[0], bx[1], bx[2], bx[3], bx[4], bx[5]) == HUGE_VAL) continue;
      TriangleImage im;
      if (im.make(tris_[static_cast<std::size_t>(items_[i])], u_) && im.hides(x, y, free_, pz)) {
        best = items_[i];
        return;
      }
    }
  };
  Pending stack[kStack];
  std::uint32_t sp = 0, ni = 0;
  for (;;) {
    const Node& n = nodes_[ni];
    fetch_children(n);
    double z[kWidth];
    for (int c = 0; c < kWidth; ++c)
      z[c] = n.min_k[c] < best
                 ? entry(n.lo[c][0], n.lo[c][1], n.lo[c][2], n.hi[c][0], n.hi[c][1], n.hi[c][2])
                 : HUGE_VAL;
    int order[kWidth], inner[kWidth], ninner = 0;
    by_entry(z, order);
    for (const int c : order) {
      if (z[c] == HUGE_VAL || n.min_k[c] >= best) continue;
      if (n.count(c) > 0)
        leaf(n.index(c), n.count(c));
      else
        inner[ninner++] = c;
    }
    // Down the nearest inner child; the others wait, the nearer on top.
    for (int j = ninner - 1; j > 0; --j)
      if (n.min_k[inner[j]] < best) stack[sp++] = {n.index(inner[j]), n.min_k[inner[j]]};
    const bool down = ninner > 0 && n.min_k[inner[0]] < best;
    if (down) ni = n.index(inner[0]);
    if (best < stop) break;
    if (down) continue;
    while (sp > 0 && stack[sp - 1].min_k >= best) --sp;
    if (sp == 0) break;
    ni = stack[--sp].node;
  }
  return best;
}

void HierarchyCast::trace_packet(std::size_t p0, std::size_t n, std::int32_t* hidden) const {
  BoxRay rays[kPacket];
  std::int32_t hit[kPacket];
  for (std::size_t r = 0; r < n; ++r) {
    rays[r] = box_ray(p0 + r);
    hit[r] = kNone;
  }
  unsigned alive = (1u << n) - 1;  // the rays with no hiding triangle yet
  // The rays of `mask` that enter the box, and the lowest entry among them.
  const auto enter = [&](unsigned mask, double lx, double ly, double lz, double hx, double hy,
                         double hz, double& lowest) __attribute__((always_inline)) {
    unsigned in = 0;
    lowest = HUGE_VAL;
    for (; mask != 0; mask &= mask - 1) {
      const int r = __builtin_ctz(mask);
      const double z = ray_entry(line_, rays[r], lx, ly, lz, hx, hy, hz);
      in |= static_cast<unsigned>(z != HUGE_VAL) << r;  // no branch: rays differ at random
      lowest = std::min(lowest, z);
    }
    return in;
  };
  const auto leaf = [&](std::uint32_t begin, std::uint32_t count, unsigned mask) {
    for (std::uint32_t i = begin; i < begin + count && (mask &= alive) != 0; ++i) {
      const float* bx = &boxes_[6 * i];
      double lowest;
      const unsigned in =
          count > 1 ? enter(mask, bx[0], bx[1], bx[2], bx[3], bx[4], bx[5], lowest) : mask;
      if (in == 0) continue;
      TriangleImage im;
      if (!im.make(tris_[static_cast<std::size_t>(items_[i])], u_)) continue;
      for (unsigned m = in; m != 0; m &= m - 1) {
        const int r = __builtin_ctz(m);
        const double x = pts_.qx[p0 + static_cast<std::size_t>(r)];
        const double y = pts_.qy[p0 + static_cast<std::size_t>(r)];
        if (!im.hides(x, y, free_, rays[r].pz)) continue;
        hit[r] = items_[i];
        alive &= ~(1u << r);
      }
    }
  };
  struct PacketPending {
    std::uint32_t node;
    unsigned mask;
  };
  PacketPending stack[kStack];
  std::uint32_t sp = 0, ni = 0;
  unsigned mask = alive;
  for (;;) {
    const Node& nd = nodes_[ni];
    fetch_children(nd);
    double z[kWidth];
    unsigned in[kWidth];
    for (int c = 0; c < kWidth; ++c)
      in[c] = enter(mask, nd.lo[c][0], nd.lo[c][1], nd.lo[c][2], nd.hi[c][0], nd.hi[c][1],
                    nd.hi[c][2], z[c]);
    int order[kWidth], inner[kWidth], ninner = 0;
    by_entry(z, order);
    for (const int c : order) {
      if ((in[c] &= alive) == 0) continue;
      if (nd.count(c) > 0)
        leaf(nd.index(c), nd.count(c), in[c]);
      else
        inner[ninner++] = c;
    }
    for (int j = ninner - 1; j > 0; --j) stack[sp++] = {nd.index(inner[j]), in[inner[j]]};
    const bool down = ninner > 0;
    if (down) {
      ni = nd.index(inner[0]);
      mask = in[inner[0]];
    }
    if (alive == 0) break;
    if (down && (mask &= alive) != 0) continue;
    while (sp > 0 && (stack[sp - 1].mask & alive) == 0) --sp;
    if (sp == 0) break;
    --sp;
    ni = stack[sp].node;
    mask = stack[sp].mask & alive;
  }
  for (std::size_t r = 0; r < n; ++r) hidden[r] = hit[r] == kNone ? 0 : hit[r] + 1;
}

}  // namespace

void HiddenPointSearch::cast(const TriangleHierarchy& scene, const PlanePoints& pts, const Vec3& u,
                             std::span<std::int32_t> hidden) {
  std::fill(hidden.begin(), hidden.end(), 0);
  if (scene.nodes().empty()) return;
  const HierarchyCast c(scene, pts, u);
  const std::size_t np = pts.qx.size();
  for (std::size_t p = 0; p < np; p += HierarchyCast::kPacket)
    c.trace_packet(p, std::min(HierarchyCast::kPacket, np - p), &hidden[p]);
}

// The largest first hider from some hider of each hidden point: a point's first hider is at
// most the number found for it, so the points go from the largest number found down, each
// searched below its number for smaller ones until one at most the largest first hider so far
// turns up, and the search ends when the numbers found fall to that largest first hider.
// lower(p, best, stop) gives the smallest 0-based number below best of a triangle that hides
// point p, searching until one below stop turns up; best when none does.
template <class Lower>
std::int32_t HiddenPointSearch::largest_of_first(std::span<std::int32_t> first, Lower lower,
                                                 std::int32_t last) {
  order_.clear();
  for (std::size_t p = 0; p < first.size(); ++p)
    if (first[p] > last) order_.push_back(static_cast<std::uint32_t>(p));
  if (order_.empty()) return last;
  // A heap, not a sort: the search mostly ends after a few points.
  const auto before = [&](std::uint32_t p, std::uint32_t q) {
    return first[p] < first[q] || (first[p] == first[q] && p > q);
  };
  std::make_heap(order_.begin(), order_.end(), before);
  for (auto end = order_.end(); end != order_.begin(); --end) {
    std::pop_heap(order_.begin(), end, before);
    const std::uint32_t p = end[-1];
    if (first[p] <= last) break;
    first[p] = lower(p, first[p] - 1, last) + 1;
    last = std::max(last, first[p]);
  }
  return last;
}

std::int32_t HiddenPointSearch::last_first(const TriangleHierarchy& scene, const PlanePoints& pts,
                                           const Vec3& u, std::span<std::int32_t> first) {
  const HierarchyCast c(scene, pts, u);
  return largest_of_first(first, [&](std::size_t p, std::int32_t best, std::int32_t stop) {
    return c.trace(p, best, stop);
  });
}

}  // namespace gn::tools
