/*
 * Reads and writes application data and structure fields by name; the readers turn an absent name
 * into an error. They build on one another: handleof takes the record through getappdata1, then
 * the field through getfield1. The two writers go key by key and return quietly on input they
 * cannot use.
 */
#include "ui/appdata.hpp"

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"

namespace gn {

rt::Value getappdata1(hg::Handle h, std::string_view name) {
  // One key read in place (drags read many keys of a large record on every step); a dead
  // handle raises as the platform property does.
  rt::Value v = hg::getappdata(h, name);
  // An empty result may be a stored empty value, so only then is the key's presence asked for.
  if (v.isempty() && !hg::isappdata(h, name))
    throw rt::RuntimeError("Reference to non-existent field '" + std::string(name) + "'.");
  return v;
}

double appnumber(hg::Handle h, std::string_view name) {
  return getappdata1(h, name).scalar();
}

hg::Handle handleof(hg::Handle fig, std::string_view field) {
  // The temporary record lives until the whole expression ends, so scalar() can still read through
  // getfield1's reference.
  return getfield1(getappdata1(fig, "handles"), field).scalar();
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
