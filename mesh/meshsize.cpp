/*
 * Works out the diagonal of an object from its record and derives the allowed element sizes from
 * it. The overload taking a property first resolves a graphics handle to its application data,
 * then passes the record's type on to the overload that picks the formula. All routes end in
 * sizerange, which refuses a diagonal that cannot be meshed.
 */
#include "mesh/meshsize.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "mesh/trianglegeometry.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {
namespace {

const rt::Value& key(const rt::Value& record, std::string_view name) {
  if (!record.is_struct() || !record.has_field(name))
    throw rt::RuntimeError("Reference to non-existent field '" + std::string(name) + "'.");
  return record.field(name);
}

double extent(const std::vector<double>& v) {
  // minmax_element returns the end iterator for an empty list, which must not be dereferenced.
  if (v.empty()) return 0;
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return *hi - *lo;
}

// A size range of [0, 0] would send the mesher after an unbounded number of points.
MeshSize sizerange(double s) {
  // The negated test also stops NaN. A diagonal of 30 passes and gives 0.1 and 3.
  if (!(s > 0) || !std::isfinite(s)) throw rt::RuntimeError("object of zero extent");
  return {s, s / 300, s / 10};
}

}  // namespace

MeshSize spanelmeshsize(double width, double height, double retrait) {
  return sizerange(std::hypot(width - 2 * retrait, height - 2 * retrait));
}

MeshSize computemeshsize(std::string_view kind, const rt::Value& record) {
  const rt::Matrix P = rt::Matrix::from_value(key(record, "polygone"));
  // The Vmesh branch reads rows 0 and 1, so it needs two points.
  if (P.cols < 2 || (kind == "Vmesh" && P.rows < 2))
    throw rt::RuntimeError("polygone must be a list of [x y] points");
  double s = 0;
  if (kind == "Hmesh") {
    s = std::hypot(extent(P.col(0)), extent(P.col(1)));
  } else if (kind == "Vmesh") {
    const double d = std::hypot(P(0, 0) - P(1, 0), P(0, 1) - P(1, 1));
    s = std::hypot(d, key(record, "height").scalar());
  } else if (kind == "Spanel") {
    // Returns at once because spanelmeshsize has already applied sizerange.
    return spanelmeshsize(key(record, "width").scalar(), key(record, "height").scalar(),
                          key(record, "retrait").scalar());
  } else {
    // Any unrecognised kind ends here, so it needs tri0 and vertices0 as well as the polygone
    // demanded above.
    const rt::Matrix tri0 = rt::Matrix::from_value(key(record, "tri0"));
    const rt::Matrix vertices0 = rt::Matrix::from_value(key(record, "vertices0"));
    const auto d = meshdimensions(tri0, vertices0).dim;
    s = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }
  return sizerange(s);
}

MeshSize computemeshsize(const rt::Value& prop) {
  const rt::Value record = hg::ishandle(prop) ? hg::getappdata(prop.scalar()) : prop;
  return computemeshsize(key(record, "type").str(), record);
}

}  // namespace gn
