/*
 * Copies a scene object by reading its record, giving the record a new name and passing it to the
 * creator for its kind. Creators are looked up by type in one table, which also serves callers
 * that build an object from a record directly. After a copy the scene is drawn, then the sky masks
 * and the objects menu are refreshed.
 */
#include "objectedit/objectcopy.hpp"

#include <cmath>
#include <functional>
#include <map>

#include "objectedit/editservices.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/image.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"
#include "scene/solarpanel.hpp"
#include "scene/stlobject.hpp"
#include "scene/surfacemesh.hpp"
#include "scene/verticalmesh.hpp"
#include "scene/verticalpanel.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

using Creator = std::function<void(hg::Handle, const rt::Value&)>;

// Built once, on first use. The table holds more kinds than `copied` accepts: Smesh and Image can
// be created from a record but are not copied.
const std::map<std::string, Creator, std::less<>>& creators() {
  static const std::map<std::string, Creator, std::less<>> t = {
      {"Hpanel", [](hg::Handle f, const rt::Value& r) { createhorizontalpanel(f, r); }},
      {"Vpanel", [](hg::Handle f, const rt::Value& r) { createverticalpanel(f, r); }},
      {"Prism", [](hg::Handle f, const rt::Value& r) { createprism(f, r); }},
      {"STL", [](hg::Handle f, const rt::Value& r) { createstl(f, r); }},
      {"Spanel", [](hg::Handle f, const rt::Value& r) { createsolarpanel(f, r); }},
      {"Hmesh", [](hg::Handle f, const rt::Value& r) { createhorizontalmesh(f, r); }},
      {"Vmesh", [](hg::Handle f, const rt::Value& r) { createverticalmesh(f, r); }},
      {"Smesh", [](hg::Handle f, const rt::Value& r) { createsurfacemesh(f, r); }},
      {"Image", [](hg::Handle f, const rt::Value& r) { createimage(f, r); }},
  };
  return t;
}

// The kinds a copy is made of.
bool copied(const std::string& kind) {
  for (const char* k : {"Hpanel", "Vpanel", "Prism", "STL", "Spanel", "Hmesh", "Vmesh"})
    if (kind == k) return true;
  return false;
}

}  // namespace

bool createobject(hg::Handle hfig, const std::string& type, const rt::Value& record) {
  const auto c = creators().find(type);
  if (c == creators().end()) return false;
  c->second(hfig, record);
  return true;
}

std::string copyname(TakenNames& names, const std::string& name0, const std::string& type) {
  // Both words must be absent, so "Kitchen" becomes "Copy0001OfKitchen", but a copy of that copy
  // gets a default name instead of a second prefix.
  if (name0.find(type) == std::string::npos && name0.find("Copy") == std::string::npos) {
    std::string n = names.firstfree(
        "Copy%04iOf" + name0,
        [&](int k) { return rt::sprintf("Copy%04iOf%s", {rt::Value(k), rt::Value(name0)}); },
        9999);
    // An empty result means that no copy number is free; the default name below is then used.
    if (!n.empty()) return n;
  }
  return names.newname(type);
}

std::string copyname(hg::Handle hfig, const std::string& name0, const std::string& type) {
  TakenNames names(hfig);
  return copyname(names, name0, type);
}

void copyobject(hg::Handle ho, hg::Handle hfig) {
  if (!hg::ishandle(ho)) return;
  rt::Value rec = hg::getappdata(ho);
  const rt::Value type = hg::getappdata(ho, "type");
  // A type that is not text becomes an empty kind, which `copied` turns down.
  const std::string kind = type.is_char() ? type.str() : std::string();
  if (!copied(kind)) return;
  // The name is replaced before the object is created, so the copy never bears the name of its
  // source.
  rec.set_field("nom", copyname(hfig, getappdata1(ho, "nom").str(), kind));
  createobject(hfig, kind, rec);
  hg::drawnow();
  // NAN means no single object, so the masks of the scene are refreshed and not just those of one
  // object.
  edit_services().updatemasks(hfig, "fast", NAN);
  edit_services().updateobjectsmenu(hfig);
}

}  // namespace gn
