#include "ui/appdata.hpp"

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"

namespace gn {

rt::Value getappdata1(hg::Handle h, std::string_view name) {
  // Reading the whole store raises for a dead handle, as the platform property does.
  const rt::Value store = hg::getappdata(h);
  if (!store.is_struct() || !store.has_field(name))
    throw rt::RuntimeError("Reference to non-existent field '" + std::string(name) + "'.");
  return store.field(name);
}

void setappdata2(hg::Handle h, const rt::Value& prop) {
  if (!prop.is_struct() || prop.numel() != 1) return;
  for (const std::string& f : prop.field_names()) hg::setappdata(h, f, prop.field(f));
}

void copyappdata(hg::Handle h0, hg::Handle h1, const std::vector<std::string>& list) {
  if (!hg::ishandle(h0) || !hg::ishandle(h1)) return;
  const rt::Value store = hg::getappdata(h0);
  if (!store.is_struct() || store.field_names().empty()) return;
  for (const std::string& key : list)
    if (store.has_field(key)) hg::setappdata(h1, key, store.field(key));
}

const rt::Value& getfield1(const rt::Value& C, std::string_view name) {
  if (!C.is_struct() || !C.has_field(name))
    throw rt::RuntimeError("Reference to non-existent field '" + std::string(name) + "'.");
  return C.field(name);
}

}  // namespace gn
