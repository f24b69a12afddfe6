/*
 * Serves the data that a figure handle carries under named keys, and turns its 1-based face
 * numbers into rows and back. Lookups that find nothing give NaN or nullopt, so callers test with
 * ishandle or the optional before going on. Picking runs from the axes handle to its current point
 * and then to the stored mesh. The list helpers keep no state, and facesin depends on the sorted
 * output of distinct.
 */
#include "stlimport/stlrecord.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mesh/picking.hpp"
#include "mesh/trianglegeometry.hpp"

namespace gn::stlrec {

hg::Handle handle(hg::Handle hfig, const char* tag) {
  const rt::Value h = hg::getappdata(hfig, "handles");
  return h.is_struct() && h.has_field(tag) ? h.field(tag).scalar()
                                           : std::numeric_limits<double>::quiet_NaN();
}

hg::Handle axes(hg::Handle hfig) {
  const rt::Value a = hg::getappdata(hfig, "axes");
  return a.isempty() ? std::numeric_limits<double>::quiet_NaN() : a.scalar();
}

std::optional<double> pickface(hg::Handle hfig) {
  const hg::Handle ax = axes(hfig);
  if (!hg::ishandle(ax)) return std::nullopt;
  const rt::Matrix cp = rt::Matrix::from_value(hg::get(ax, "CurrentPoint"));
  const rt::Matrix faces = matrix(hfig, "faces");
  if (faces.empty() || cp.rows < 2) return std::nullopt;
  return mesh_facenodeselect("face", cp, matrix(hfig, "vertices"), faces, matrix(hfig, "normals"),
                             {}, 0)
      .indice;
}

bool deletetagged(hg::Handle hfig, const char* tag) {
  const hg::Handle ax = axes(hfig);
  if (!hg::ishandle(ax)) return false;
  std::vector<hg::Handle> found;
  // Matches are gathered first and deleted after the loop, so the children are not removed while
  // they are walked.
  for (hg::Handle h : hg::allchild(ax))
    if (hg::get_string(h, "Tag") == tag) found.push_back(h);
  hg::delete_objects(found);
  return !found.empty();
}

void putdimensions(hg::Handle hfig, const rt::Matrix& faces, const rt::Matrix& vertices) {
  const MeshDimensions d = meshdimensions(faces, vertices);
  put(hfig, "dim_model", rt::Value::row({d.dim[0], d.dim[1], d.dim[2]}));
  put(hfig, "cmin_model", rt::Value::row({d.cmin[0], d.cmin[1], d.cmin[2]}));
  put(hfig, "cmax_model", rt::Value::row({d.cmax[0], d.cmax[1], d.cmax[2]}));
}

rt::Matrix reversedfaces(const rt::Matrix& faces) {
  rt::Matrix r = faces;
  for (std::size_t f = 0; f < faces.rows; ++f) {
    r(f, 0) = faces(f, 2);
    r(f, 2) = faces(f, 0);
  }
  return r;
}

std::vector<double> facesin(const std::vector<double>& v, const std::vector<double>& wanted) {
  std::vector<double> w = distinct(wanted), out;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (std::binary_search(w.begin(), w.end(), v[i])) out.push_back(double(i + 1));
  return out;
}

std::vector<double> distinct(std::vector<double> v) {
  // std::unique drops only equal neighbours, hence the sort: 3, 1, 3 becomes 1, 3.
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

std::vector<std::size_t> rows(const std::vector<double>& isel, std::size_t n) {
  std::vector<std::size_t> r;
  r.reserve(isel.size());
  for (double f : isel)
    if (f >= 1 && f <= double(n) && f == std::floor(f))
      r.push_back(static_cast<std::size_t>(f) - 1);
  return r;
}

}  // namespace gn::stlrec
