/*
 * Converts keys stored on a window into numbers, matrices, flags, text or handles; each read goes
 * to getappdata1 again, as nothing is cached here.
 */
#include "maps/mapkeys.hpp"

#include <cmath>

#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"

namespace gn::maps {

std::vector<double> doubles(hg::Handle h, std::string_view key) {
  return getappdata1(h, key).to_doubles();
}

rt::Matrix matrix(hg::Handle h, std::string_view key) {
  return rt::Matrix::from_value(getappdata1(h, key));
}

rt::Value table(hg::Handle h, std::string_view key) {
  rt::Value v = getappdata1(h, key);
  // A real double table passes through as stored; other classes, complex values and higher
  // dimensions go through the matrix conversion.
  if (v.is_double() && !v.is_complex() && v.ndims() <= 2) return v;
  return matrix(h, key).to_value();
}

bool flag(hg::Handle h, std::string_view key) {
  const rt::Value v = getappdata1(h, key);
  // Emptiness is tested first so that scalar() is not asked of an empty value.
  return !v.isempty() && v.scalar() != 0;
}

std::string text(hg::Handle h, std::string_view key) { return getappdata1(h, key).str(); }

hg::Handle handlesfield(hg::Handle hfig, std::string_view name) {
  return getfield1(getappdata1(hfig, "handles"), name).scalar();
}

hg::Handle selectedobject(hg::Handle hfig) {
  const rt::Value v = getappdata1(hfig, "SelectedObject");
  return v.isempty() ? hg::Handle(NAN) : hg::Handle(v.scalar());
}

bool sundirection(hg::Handle hfig, std::array<double, 3>& d) {
  const std::vector<double> v = doubles(hfig, "directionS");
  // Written as !(z > 0) so that a NaN height fails too; d is left untouched on failure.
  if (v.size() != 3 || !(v[2] > 0)) return false;
  d = {v[0], v[1], v[2]};
  return true;
}

}  // namespace gn::maps
