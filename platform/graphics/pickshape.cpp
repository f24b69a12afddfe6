// The shapes the picker searches: each drawn object's points, filled triangles, drawn
// segments and markers, built as the renderer draws them and kept until the object changes.
#include <algorithm>
#include <cmath>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/objectcache.hpp"
#include "platform/graphics/picking.hpp"
#include "platform/graphics/polygons.hpp"
#include "platform/graphics/properties.hpp"

namespace hg {

namespace {

// Lines and edges add this to half their drawn width, while markers use it only as a lower limit,
// so a large marker gains no margin.
constexpr double kTolerance = 3.0;  // pixels around lines, edges and markers

// The numbers of a value as doubles, without a copy when it holds doubles.
class Doubles {
 public:
  // Empty or non-numeric values leave the pointer null and both sizes 0. Indexing is unchecked, so
  // callers test empty() first.
  explicit Doubles(const rt::Value& v) : value_(v) {
    if (v.isempty() || !(v.is_numeric() || v.is_logical())) return;
    if (v.is_double() && !v.is_complex()) {
      p_ = v.data();
    } else {
      copy_ = v.to_doubles();
      p_ = copy_.data();
    }
    rows_ = v.rows();
    // Any dimensions after the second are folded into the columns.
    cols_ = v.numel() / std::max<std::size_t>(rows_, 1);
  }
  bool empty() const { return p_ == nullptr; }
  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }
  std::size_t size() const { return rows_ * cols_; }
  const double* data() const { return p_; }
  double operator[](std::size_t k) const { return p_[k]; }
  double at(std::size_t r, std::size_t c) const { return p_[r + rows_ * c]; }

 private:
  rt::Value value_;
  std::vector<double> copy_;
  const double* p_ = nullptr;
  std::size_t rows_ = 0, cols_ = 0;
};

// NaN and infinity both count as gaps: such a point keeps its number in the table but takes part
// in no triangle, segment or marker.
bool finite(const Vec3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The point is stored even when it is not finite, so that the numbers callers work out from grid
// or line positions stay right. Only finite points widen the bounds, since one NaN or infinity
// would spoil them.
std::uint32_t add_point(PickShape& s, const Vec3& p) {
  s.xyz.push_back(p.x);
  s.xyz.push_back(p.y);
  s.xyz.push_back(p.z);
  if (finite(p)) s.bounds.add(p);
  return static_cast<std::uint32_t>(s.xyz.size() / 3 - 1);
}

// Faces are filled unless their colour is "none" (or a texture, which patches do not draw);
// edges are drawn unless their colour or the line style is "none".
bool fills(Handle h) {
  const rt::Value c = get(h, "FaceColor");
  if (!c.is_char()) return c.is_numeric() && c.numel() == 3;
  const std::string w = lower(c.str());
  return w == "flat" || w == "interp";
}

bool draws_edges(Handle h) {
  const rt::Value c = get(h, "EdgeColor");
  if (c.is_char() && lower(c.str()) == "none") return false;
  return get_string(h, "LineStyle") != "none";
}

// A point is 1/72 inch: at 96 pixels per inch this gives 96 / 72 = 1.33 pixels.
double pixels_per_point() {
  return get_double(kRoot, "ScreenPixelsPerInch") / 72.0;
}

// Every vertex goes into the table first, in row order, so a vertex number is also its point
// number. Points made where edges cross are appended behind them, which leaves the vertex numbers
// intact.
void patch_shape(Handle h, PickShape& s) {
  const Doubles F(get(h, "Faces")), V(get(h, "Vertices"));
  if (F.empty() || V.empty() || V.cols() < 2) return;
  const std::size_t nf = F.rows(), m = F.cols(), nv = V.rows(), dims = V.cols();
  s.xyz.reserve(3 * nv);
  Bounds& b = s.bounds;
  for (std::size_t r = 0; r < nv; ++r) {
    // Vertices with two columns lie in the plane z = 0.
    const double p[3] = {V.at(r, 0), V.at(r, 1), dims > 2 ? V.at(r, 2) : 0.0};
    s.xyz.insert(s.xyz.end(), p, p + 3);
    if (!(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))) continue;
    b.lo = {std::min(b.lo.x, p[0]), std::min(b.lo.y, p[1]), std::min(b.lo.z, p[2])};
    b.hi = {std::max(b.hi.x, p[0]), std::max(b.hi.y, p[1]), std::max(b.hi.z, p[2])};
  }
  const bool fill = fills(h), edges = draws_edges(h);
  auto point = [&](std::size_t v) { return Vec3{s.xyz[3 * v], s.xyz[3 * v + 1], s.xyz[3 * v + 2]}; };
  std::vector<char> ok(nv);
  for (std::size_t v = 0; v < nv; ++v) ok[v] = finite(point(v));
  std::vector<std::size_t> ids;
  std::vector<Vec3> poly;
  std::vector<std::array<std::size_t, 3>> tris;
  std::vector<Crossing> crossings;
  if (fill) s.tris.reserve(3 * nf);
  for (std::size_t j = 0; j < nf; ++j) {
    if (!face_corners(F.data(), nf, m, j, nv, ids) || ids.empty()) continue;
    bool has_nan = false;
    // One corner that is not finite stops the fill of the whole face, yet its edges between finite
    // corners are still added below.
    for (std::size_t v : ids) has_nan = has_nan || !ok[v];
    if (fill && !has_nan && ids.size() >= 3) {
      // Three corners are a triangle already and skip the triangulation, which is needed for
      // concave or self-crossing outlines.
      if (ids.size() == 3) {
        s.tris.insert(s.tris.end(), {static_cast<std::uint32_t>(ids[0]), static_cast<std::uint32_t>(ids[1]),
                                     static_cast<std::uint32_t>(ids[2])});
      } else {
        poly.clear();
        for (std::size_t v : ids) poly.push_back(point(v));
        triangulate(poly, tris, crossings);
        // Where edges cross, a point of its own.
        const std::size_t n = ids.size(), first = s.xyz.size() / 3;
        // The first new point's number was taken before this loop, because each added point moves
        // the end of the table.
        for (const Crossing& c : crossings) add_point(s, c.at);
        // Triangle corners below n are places in this face's outline, and those from n on are
        // crossings. With 10 points in the table and a face of 4 corners, corner 2 becomes ids[2]
        // and corner 4 becomes 10 + 4 - 4 = 10, the first point added.
        for (const auto& t : tris)
          for (std::size_t c : t)
            s.tris.push_back(static_cast<std::uint32_t>(c < n ? ids[c] : first + c - n));
      }
    }
    if (!edges) continue;
    const std::size_t n = ids.size();
    for (std::size_t k = 0; k < outline_edges(n, has_nan); ++k) {
      // The modulo joins the last corner to the first, closing the outline.
      const std::size_t a = ids[k], b = ids[(k + 1) % n];
      if (!ok[a] || !ok[b]) continue;
      s.segs.push_back(static_cast<std::uint32_t>(a));
      s.segs.push_back(static_cast<std::uint32_t>(b));
    }
  }
}

void surface_shape(Handle h, PickShape& s) {
  const SurfaceGrid g(h);
  if (!g.valid()) return;
  const std::size_t m = g.rows(), n = g.cols();
  // Points are added down each column, which is the order id() below counts on: with m = 2, grid
  // point (1, 2) has number 1 + 2 * 2 = 5. Change both together.
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < m; ++i) add_point(s, g.at(i, j));
  auto id = [&](std::size_t i, std::size_t j) { return static_cast<std::uint32_t>(i + j * m); };
  auto ok = [&](std::size_t i, std::size_t j) { return finite(g.at(i, j)); };
  const rt::Value face = get(h, "FaceColor");
  const bool fill = !(face.is_char() && lower(face.str()) == "none");
  if (fill)
    for (std::size_t i = 0; i + 1 < m; ++i)
      for (std::size_t j = 0; j + 1 < n; ++j) {
        // A cell is filled only when its four corners are finite, so one NaN in the inner grid
        // opens a hole of four cells.
        if (!(ok(i, j) && ok(i, j + 1) && ok(i + 1, j + 1) && ok(i + 1, j))) continue;
        // Two triangles share the diagonal from (i, j) to (i + 1, j + 1).
        for (std::uint32_t v : {id(i, j), id(i, j + 1), id(i + 1, j + 1), id(i, j), id(i + 1, j + 1),
                                id(i + 1, j)})
          s.tris.push_back(v);
      }
  if (!draws_edges(h)) return;
  const std::string mesh = get_string(h, "MeshStyle");
  auto seg = [&](std::size_t i1, std::size_t j1, std::size_t i2, std::size_t j2) {
    if (!ok(i1, j1) || !ok(i2, j2)) return;
    s.segs.push_back(id(i1, j1));
    s.segs.push_back(id(i2, j2));
  };
  // Each point links only to its next neighbour in the row and in the column, so no grid edge is
  // added twice. A 2 x 3 grid gives 4 segments along the rows and 3 along the columns.
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      if (j + 1 < n && mesh != "column") seg(i, j, i, j + 1);
      if (i + 1 < m && mesh != "row") seg(i, j, i + 1, j);
    }
}

void line_shape(Handle h, PickShape& s) {
  const Doubles X(get(h, "XData")), Y(get(h, "YData")), Z(get(h, "ZData"));
  if (X.empty() || Y.empty()) return;
  // Surplus values in the longer of XData and YData are ignored, and points beyond the end of
  // ZData get z = 0.
  const std::size_t n = std::min(X.size(), Y.size());
  for (std::size_t k = 0; k < n; ++k)
    add_point(s, {X[k], Y[k], !Z.empty() && k < Z.size() ? Z[k] : 0.0});
  auto ok = [&](std::size_t k) {
    return finite(Vec3{s.xyz[3 * k], s.xyz[3 * k + 1], s.xyz[3 * k + 2]});
  };
  if (get_string(h, "LineStyle") != "none")
    for (std::size_t k = 0; k + 1 < n; ++k)
      if (ok(k) && ok(k + 1)) {  // NaN breaks the line
        s.segs.push_back(static_cast<std::uint32_t>(k));
        s.segs.push_back(static_cast<std::uint32_t>(k + 1));
      }
  if (get_string(h, "Marker") == "none") return;
  // A finite point between two NaNs has no segment but can still be hit by its marker.
  for (std::size_t k = 0; k < n; ++k)
    if (ok(k)) s.marks.push_back(static_cast<std::uint32_t>(k));
  // MarkerSize is a diameter in points. At 96 pixels per inch, size 12 reaches 12 * 1.33 / 2 = 8
  // pixels, while size 3 would reach 2 and is raised to 3.
  s.mark_reach = std::max(kTolerance, get_double(h, "MarkerSize") * pixels_per_point() / 2);
}

void image_shape(Handle h, PickShape& s) {
  const auto corners = image_corners(h);
  if (!corners) return;
  for (const Vec3& c : *corners) add_point(s, c);
  // The corners run around the rectangle, so these two triangles meet along the diagonal 0-2 and
  // cover it without overlap.
  for (std::uint32_t v : {0u, 1u, 2u, 0u, 2u, 3u}) s.tris.push_back(v);
}

// A type without a branch here yields an empty shape, not a null pointer.
std::shared_ptr<const PickShape> build_shape(Handle h) {
  auto s = std::make_shared<PickShape>();
  const std::string type = type_of(h);
  if (type == "patch") patch_shape(h, *s);
  else if (type == "surface") surface_shape(h, *s);
  else if (type == "line") line_shape(h, *s);
  else if (type == "image") image_shape(h, *s);
  if (type == "patch" || type == "surface" || type == "line")
    s->seg_reach = kTolerance + get_double(h, "LineWidth") * pixels_per_point() / 2;
  s->clipping = get_string(h, "Clipping") == "on";
  return s;
}

}  // namespace

SurfaceGrid::SurfaceGrid(Handle h)
    : x_(get(h, "XData").to_doubles()), y_(get(h, "YData").to_doubles()) {
  const rt::Value z = get(h, "ZData");
  // Returning here leaves the sizes 0 and the grid invalid, and keeps the division below from
  // meeting zero rows.
  if (z.isempty() || !(z.is_numeric() || z.is_logical())) return;
  m_ = z.rows(), n_ = z.numel() / z.rows();
  z_ = z.to_doubles();
  x_matrix_ = x_.size() == m_ * n_ && m_ > 1 && n_ > 1;
  y_matrix_ = y_.size() == m_ * n_ && m_ > 1 && n_ > 1;
  // For a 3 x 4 ZData, XData may hold 0, 12 or 4 values and YData 0, 12 or 3.
  valid_ = (x_.empty() || x_.size() == m_ * n_ || x_.size() == n_) &&
           (y_.empty() || y_.size() == m_ * n_ || y_.size() == m_);
}

// Call this only on a valid grid with i < rows() and j < cols(), as nothing is checked. A vector
// XData is indexed by column and a vector YData by row, while matrices are read column by column.
Vec3 SurfaceGrid::at(std::size_t i, std::size_t j) const {
  const double x = x_.empty() ? static_cast<double>(j + 1) : x_matrix_ ? x_[i + j * m_] : x_[j];
  const double y = y_.empty() ? static_cast<double>(i + 1) : y_matrix_ ? y_[i + j * m_] : y_[i];
  return {x, y, z_[i + j * m_]};
}

std::optional<std::array<Vec3, 4>> image_corners(Handle h) {
  const rt::Value c = get(h, "CData");
  if (c.isempty()) return std::nullopt;
  const std::size_t m = c.rows(), n = c.dims()[1];
  const std::vector<double> xd = get(h, "XData").to_doubles(), yd = get(h, "YData").to_doubles();
  // The defaults [1 1] stand for [1 n] and [1 m].
  double x1 = xd.empty() ? 1 : xd.front(), x2 = xd.size() > 1 ? xd.back() : x1;
  double y1 = yd.empty() ? 1 : yd.front(), y2 = yd.size() > 1 ? yd.back() : y1;
  // An XData of 1 or [1 1] over 4 columns becomes 1 to 4.
  if (x1 == x2 && n > 1 && x1 == 1) x2 = static_cast<double>(n);
  if (y1 == y2 && m > 1 && y1 == 1) y2 = static_cast<double>(m);
  // Spacing comes from the first and last centres: 1 to 4 over 4 columns gives dx = 1 and a
  // picture from 0.5 to 4.5. For a reversed 4 to 1, dx is -1 and the half pixel still points
  // outwards, from 4.5 to 0.5. A single column has no spacing and counts as 1 wide.
  const double dx = n > 1 ? (x2 - x1) / static_cast<double>(n - 1) : 1;
  const double dy = m > 1 ? (y2 - y1) / static_cast<double>(m - 1) : 1;
  return std::array<Vec3, 4>{Vec3{x1 - dx / 2, y1 - dy / 2, 0}, Vec3{x2 + dx / 2, y1 - dy / 2, 0},
                             Vec3{x2 + dx / 2, y2 + dy / 2, 0}, Vec3{x1 - dx / 2, y2 + dy / 2, 0}};
}

// The one static cache serves all callers and runs build_shape when it has no current shape for
// the object. Shapes are shared and const, so a caller may hold one but not alter it.
std::shared_ptr<const PickShape> pick_shape(Handle h) {
  static ObjectCache<std::shared_ptr<const PickShape>> cache;
  return cache.get(h, build_shape);
}

}  // namespace hg
