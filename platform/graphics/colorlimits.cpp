/*
 * Finds the range of colour data that goes through an axes' colour map. The axes function walks
 * the children, skips other types and invisible objects, and merges the ranges it gets through a
 * cache. Each range comes from a rule for the object's type, which first checks that the data's
 * shape fits the geometry. An empty optional means that the object has no say in the limits.
 */
#include "platform/graphics/colorlimits.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/objectcache.hpp"
#include "platform/graphics/properties.hpp"

namespace hg {

namespace {

using Range = std::optional<std::array<double, 2>>;

bool numeric(const rt::Value& v) {
  return !v.isempty() && (v.is_numeric() || v.is_logical());
}

std::size_t pages_of(const rt::Value& v) {
  std::size_t k = 1;
  // Multiplies the dimensions after the second, so a 2x2 matrix has 1 page and a 2x2x3 array of
  // true colours has 3.
  for (std::size_t d = 2; d < v.ndims(); ++d) k *= v.dims()[d];
  return k;
}

Range finite_range(const rt::Value& v) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double x : v.to_doubles())
    if (std::isfinite(x)) lo = std::min(lo, x), hi = std::max(hi, x);
  // The bounds start inverted, so without a finite value lo is still above hi and there is no
  // range.
  if (!(lo <= hi)) return std::nullopt;
  return std::array<double, 2>{lo, hi};
}

// FaceVertexCData (one column: per vertex, per face or one for all) wins over CData (one
// value per face, or per corner of every face, or one for all).
Range patch_range(Handle h) {
  const rt::Value fvc = get(h, "FaceVertexCData");
  const rt::Value faces = get(h, "Faces"), verts = get(h, "Vertices");
  const std::size_t nf = faces.rows(), corners = faces.isempty() ? 0 : faces.cols();
  const std::size_t nv = verts.rows();
  if (numeric(fvc)) {
    const std::size_t n = fvc.rows();
    if (fvc.cols() != 1 || !(n == nv || n == nf || n == 1)) return std::nullopt;
    return finite_range(fvc);
  }
  const rt::Value c = get(h, "CData");
  if (!numeric(c) || pages_of(c) != 1) return std::nullopt;
  const std::size_t r = c.rows(), k = c.cols();
  // With two triangles (nf 2, corners 3) a 1x1, 1x2 or 3x2 CData passes; a 2x3 one does not, as
  // faces run along the columns.
  if (r * k == 1 || (k == nf && (r == 1 || r == corners))) return finite_range(c);
  return std::nullopt;
}

// CData (or the heights without it) per grid point, or one value; a texture counts whole.
Range surface_range(Handle h) {
  const rt::Value cdata = get(h, "CData");
  const rt::Value z = get(h, "ZData");
  const rt::Value face = get(h, "FaceColor");
  const bool texture = face.is_char() && lower(face.str()).rfind("texture", 0) == 0;
  if (texture) {
    if (!numeric(cdata)) return std::nullopt;
    return pages_of(cdata) == 3 ? std::nullopt : finite_range(cdata);
  }
  const rt::Value c = cdata.isempty() ? z : cdata;
  if (!numeric(c) || pages_of(c) != 1) return std::nullopt;
  // When the heights stand in for CData this holds by itself, since c is then z.
  if ((c.rows() == z.rows() && c.cols() == z.cols()) || c.numel() == 1) return finite_range(c);
  return std::nullopt;
}

Range object_range(Handle h) {
  if (get_string(h, "CDataMapping") != "scaled") return std::nullopt;
  const std::string type = type_of(h);
  if (type == "patch") return patch_range(h);
  if (type == "surface") return surface_range(h);
  const rt::Value c = get(h, "CData");
  if (!numeric(c) || pages_of(c) == 3) return std::nullopt;
  return finite_range(c);  // image
}

}  // namespace

Range scaled_color_range(Handle h) {
  if (!ishandle(h)) return std::nullopt;
  const std::string type = type_of(h);
  if (type != "patch" && type != "surface" && type != "image") return std::nullopt;
  return object_range(h);
}

std::array<double, 2> automatic_color_limits(Handle ax) {
  static ObjectCache<Range> cache;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (Handle h : allchild(ax)) {
    const std::string type = type_of(h);
    if (!(type == "patch" || type == "surface" || type == "image") ||
        get_string(h, "Visible") != "on")
      continue;
    // Visibility is tested outside the cached function, whose result therefore does not depend on
    // it.
    if (const Range& r = cache.get(h, scaled_color_range))
      lo = std::min(lo, (*r)[0]), hi = std::max(hi, (*r)[1]);
  }
  if (!(lo <= hi)) return {0, 1};
  // Widened so that the limits never coincide: a single value 7 gives {6, 8}.
  if (lo == hi) return {lo - 1, hi + 1};
  return {lo, hi};
}

}  // namespace hg
