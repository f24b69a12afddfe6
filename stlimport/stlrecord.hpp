// Typed reads and writes of the STL window's record (its application data).
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn::stlrec {

inline rt::Value get(hg::Handle h, const char* k) {
  return hg::getappdata(h, k);
}
inline void put(hg::Handle h, const char* k, rt::Value v) {
  hg::setappdata(h, k, std::move(v));
}
inline double num(hg::Handle h, const char* k) {
  const rt::Value v = hg::getappdata(h, k);
  return v.isempty() ? 0.0 : v.scalar();
}
inline std::string text(hg::Handle h, const char* k) {
  const rt::Value v = hg::getappdata(h, k);
  return v.is_char() ? v.str() : std::string();
}
inline rt::Matrix mat(hg::Handle h, const char* k) {
  const rt::Value v = hg::getappdata(h, k);
  return v.isempty() ? rt::Matrix() : rt::Matrix::from_value(v);
}
inline std::vector<double> vec(hg::Handle h, const char* k) {
  return hg::getappdata(h, k).to_doubles();
}
// A field of the window's `handles`, NaN when absent.
inline hg::Handle handle(hg::Handle h, const char* field) {
  const rt::Value v = hg::getappdata(h, "handles");
  return v.is_struct() && v.has_field(field) ? v.field(field).scalar()
                                             : std::numeric_limits<double>::quiet_NaN();
}
inline hg::Handle axes(hg::Handle h) {
  return hg::getappdata(h, "axes").scalar();
}
// The children of `parent` with this tag, newest first.
inline std::vector<hg::Handle> tagged(hg::Handle parent, const char* tag) {
  return hg::findall(parent, {{"Tag", rt::Value(tag)}});
}
inline bool tool_is(hg::Handle h, const char* name) {
  return text(h, "current_function") == name;
}

}  // namespace gn::stlrec
