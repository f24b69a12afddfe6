// Typed access to the STL window's record, shared by the window's commands, selection, edits
// and files.
#pragma once

#include <cstddef>
#include <optional>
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
inline std::string text(hg::Handle h, const char* k) {
  const rt::Value v = hg::getappdata(h, k);
  return v.is_char() ? v.str() : std::string();
}
inline double num(hg::Handle h, const char* k) {
  const rt::Value v = hg::getappdata(h, k);
  return v.isempty() ? 0.0 : v.scalar();
}
inline std::vector<double> list(hg::Handle h, const char* k) {
  return hg::getappdata(h, k).to_doubles();
}
inline rt::Matrix matrix(hg::Handle h, const char* k) {
  const rt::Value v = hg::getappdata(h, k);
  return v.isempty() ? rt::Matrix() : rt::Matrix::from_value(v);
}
inline void putlist(hg::Handle h, const char* k, const std::vector<double>& v) {
  hg::setappdata(h, k, v.empty() ? rt::Value() : rt::Value::column(v));
}
inline void putmatrix(hg::Handle h, const char* k, const rt::Matrix& m) {
  hg::setappdata(h, k, m.empty() ? rt::Value() : m.to_value());
}
// The object the record's `handles` names under `tag`; NaN when none.
hg::Handle handle(hg::Handle hfig, const char* tag);
// The model axes.
hg::Handle axes(hg::Handle hfig);
// The running tool, empty when none.
inline std::string tool(hg::Handle hfig) {
  return text(hfig, "current_function");
}
// The face (1-based) under the current point of the model axes, faces turned away included.
std::optional<double> pickface(hg::Handle hfig);
// Deletes the children of the model axes tagged `tag`; true when there were some.
bool deletetagged(hg::Handle hfig, const char* tag);
// The bounding box of the model as `dim_model`, `cmin_model`, `cmax_model`.
void putdimensions(hg::Handle hfig, const rt::Matrix& faces, const rt::Matrix& vertices);
// The faces with their vertex order reversed, as the model surface shows them.
rt::Matrix reversedfaces(const rt::Matrix& faces);
// 1-based positions of the entries of `v` (as whole numbers) that are in `wanted`.
std::vector<double> facesin(const std::vector<double>& v, const std::vector<double>& wanted);
// The distinct values of `v`, ascending.
std::vector<double> distinct(std::vector<double> v);
// Every face list entry as a 0-based row, entries outside 1..n dropped.
std::vector<std::size_t> rows(const std::vector<double>& isel, std::size_t n);
// The children of `parent` with this tag, newest first.
inline std::vector<hg::Handle> tagged(hg::Handle parent, const char* tag) {
  return hg::findall(parent, {{"Tag", rt::Value(tag)}});
}
inline bool tool_is(hg::Handle h, const char* name) {
  return tool(h) == name;
}

}  // namespace gn::stlrec
