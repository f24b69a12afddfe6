#include "app/objectsmenu.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/dispatcher.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

// The label and tag are values made once: a large model's menu holds thousands of each.
struct Operation {
  rt::Value label;
  rt::Value tag;
  const char* check;  // the object key that puts a check mark, or ""
};

const Operation kSelect{"select", "preOBJ1", ""};
const Operation kEdit{"edit properties", "preOBJ2", ""};
const Operation kWindows{"edit windows", "preOBJ3", ""};
const Operation kUpdate{"update", "preOBJ9", ""};
const Operation kActive{"active", "preOBJ4", "active"};
const Operation kShow2D{"show (2D)", "preOBJ5", "visible2D"};
const Operation kShow3D{"show (3D)", "preOBJ6", "visible3D"};
const Operation kFocus{"focus on", "preOBJ7", ""};
const Operation kConvert{"convert", "preOBJ10", ""};
const Operation kDelete{"!!! delete !!!", "preOBJ20", ""};

struct Entry {
  Operation op;
  bool rule;  // a separator above the entry
};

struct Kind {
  const char* label;
  const char* tag;
  std::vector<Entry> entries;
};

const std::vector<Kind>& kinds() {
  static const std::vector<Entry> panel = {{kSelect, false}, {kEdit, false},   {kWindows, false},
                                           {kActive, true},  {kShow2D, false}, {kShow3D, false},
                                           {kFocus, true},   {kDelete, true}};
  static const std::vector<Entry> solid = {{kSelect, false}, {kEdit, false},   {kActive, true},
                                           {kShow2D, false}, {kShow3D, false}, {kFocus, true},
                                           {kDelete, true}};
  static const std::vector<Entry> mesh = {{kSelect, false}, {kEdit, false},   {kUpdate, true},
                                          {kActive, true},  {kShow2D, false}, {kShow3D, false},
                                          {kFocus, true},   {kDelete, true}};
  static const std::vector<Entry> prism = {{kSelect, false}, {kEdit, false},   {kActive, true},
                                           {kShow2D, false}, {kShow3D, false}, {kFocus, true},
                                           {kConvert, true}, {kDelete, true}};
  static const std::vector<Entry> image = {{kSelect, false}, {kEdit, false}, {kShow2D, true},
                                           {kShow3D, false}, {kFocus, true}, {kDelete, true}};
  static const std::vector<Kind> k = {{"Horizontal panels", "Hpanel", panel},
                                      {"Vertical panels", "Vpanel", panel},
                                      {"Prisms", "Prism", prism},
                                      {"STL models", "STL", solid},
                                      {"Solar panels", "Spanel", solid},
                                      {"Horizontal meshes", "Hmesh", mesh},
                                      {"Vertical meshes", "Vmesh", mesh},
                                      {"Surface meshes", "Smesh", mesh},
                                      {"Images", "Image", image}};
  return k;
}

// The kind submenu of the objects menu labelled `label`.
hg::Handle kindsubmenu(hg::Handle menu, const char* label) {
  for (hg::Handle h : hg::allchild(menu))
    if (hg::get_string(h, "Label") == label) return h;
  throw rt::RuntimeError(std::string("The objects menu has no entry \"") + label + "\".");
}

// An object's entry as it should stand: its name, and the object with the states its check
// marks show ([handle active visible2D visible3D]), which the entry keeps as its UserData so
// that an entry still true is told from one to make again without reading its operations.
struct Named {
  std::string name;
  rt::Value state;
  hg::Handle h;
};

// Whether the operation keyed `key` shows a check mark for object h.
bool checked(hg::Handle h, const char* key) {
  return getappdata1(h, key).scalar() != 0;
}
// The same for the entry's state, read whatever the kind (no key: no mark).
double checkstate(hg::Handle h, const char* key) {
  const rt::Value v = hg::getappdata(h, key);
  return v.is_numeric() && !v.isempty() && v.scalar() != 0 ? 1 : 0;
}

// The plan objects of each kind (by its tag) by name, in character-code order; equal names
// keep their order. One pass over the plan reads each object's tag once.
std::unordered_map<std::string, std::vector<Named>> objectsbyname(hg::Handle ax) {
  std::unordered_map<std::string, std::vector<Named>> bykind;
  for (const Kind& kind : kinds()) bykind[kind.tag];
  for (hg::Handle h : hg::allchild(ax)) {
    const auto it = bykind.find(hg::get_string(h, "Tag"));
    if (it == bykind.end()) continue;
    it->second.push_back({getappdata1(h, "nom").str(),
                          rt::Value::row({h, checkstate(h, "active"), checkstate(h, "visible2D"),
                                          checkstate(h, "visible3D")}),
                          h});
  }
  for (auto& [tag, objects] : bykind)
    std::stable_sort(objects.begin(), objects.end(),
                     [](const Named& a, const Named& b) { return a.name < b.name; });
  return bykind;
}

// The values every operation entry shares, made once.
struct EntryValues {
  rt::Value on{"on"};
  rt::Value off{"off"};
  hg::Callback set{kSetCommand};
};

hg::Handle addobject(hg::Handle submenu, const Kind& kind, const Named& o) {
  static const EntryValues v;
  const hg::Handle entry = hg::uimenu(submenu, {{"Label", o.name}, {"UserData", o.state}});
  const rt::Value object(o.h);
  for (const Entry& e : kind.entries) {
    const bool on = *e.op.check && checked(o.h, e.op.check);
    hg::uimenu(entry, {{"Label", e.op.label},
                       {"Tag", e.op.tag},
                       {"UserData", object},
                       {"Callback", v.set},
                       {"Separator", e.rule ? v.on : v.off},
                       {"Checked", on ? v.on : v.off}});
  }
  return entry;
}

// An entry of the submenu as it stands.
struct Shown {
  hg::Handle entry;
  std::string label;
  rt::Value state;
};

// The entries of a submenu in the order the user sees them (creation order).
std::vector<Shown> shownentries(hg::Handle submenu) {
  std::vector<hg::Handle> hs = hg::allchild(submenu);
  std::vector<Shown> out;
  out.reserve(hs.size());
  for (auto it = hs.rbegin(); it != hs.rend(); ++it)
    out.push_back({*it, hg::get_string(*it, "Label"), hg::get(*it, "UserData")});
  return out;
}

// More new entries than this and the submenu is made again whole: each entry put in its place
// moves the others.
constexpr std::size_t kPlacedEntries = 16;

// The submenu made to list `objects`: entries still true stay, the others go, the missing ones
// are made and put in their places; when the entries kept are out of order or many are
// missing, the submenu is emptied and filled again.
void syncsubmenu(hg::Handle submenu, const Kind& kind, const std::vector<Named>& objects) {
  const std::vector<Shown> shown = shownentries(submenu);
  std::unordered_multimap<std::string, std::size_t> byname;
  byname.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) byname.emplace(shown[i].label, i);
  std::vector<bool> used(shown.size(), false);
  std::vector<std::ptrdiff_t> kept(objects.size(), -1);  // the shown entry kept for each object
  std::size_t made = 0, last = 0;
  bool ordered = true, any = false;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const auto [first, end] = byname.equal_range(objects[i].name);
    for (auto it = first; it != end; ++it)
      if (!used[it->second] && shown[it->second].state == objects[i].state) {
        used[it->second] = true;
        kept[i] = static_cast<std::ptrdiff_t>(it->second);
        ordered = ordered && (!any || it->second > last);
        last = it->second;
        any = true;
        break;
      }
    if (kept[i] < 0) ++made;
  }
  std::vector<hg::Handle> gone;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (!used[i] || !ordered || made > kPlacedEntries) gone.push_back(shown[i].entry);
  hg::delete_objects(gone);
  if (!ordered || made > kPlacedEntries) {
    for (const Named& o : objects) addobject(submenu, kind, o);
    return;
  }
  // Children are listed newest first: the entry i of the list belongs that far from the end.
  std::size_t count = shown.size() - gone.size();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (kept[i] >= 0) continue;
    const hg::Handle entry = addobject(submenu, kind, objects[i]);
    ++count;
    if (count - 1 - i > 0) hg::uistack(entry, "down", static_cast<int>(count - 1 - i));
  }
}

// Which custom-view submenu a saved view belongs to, from its camera and plan limits.
const char* viewsubmenu(bool camera, bool plan) {
  if (camera && plan) return "Vsaved2D3D";
  if (camera) return "Vsaved3D";
  if (plan) return "Vsaved2D";
  return nullptr;
}

}  // namespace

void updateobjectsmenu(hg::Handle hfig) {
  const hg::Handle ax = getappdata1(hfig, "axes2D").scalar();
  const rt::Value handles = getappdata1(hfig, "handles");
  const hg::Handle object = getfield1(handles, "object").scalar();
  const hg::Handle menu = hg::get(object, "UIContextMenu").scalar();
  const auto bykind = objectsbyname(ax);
  for (const Kind& kind : kinds())
    syncsubmenu(kindsubmenu(menu, kind.label), kind, bykind.at(kind.tag));
}

void updateobjectsmenu() {
  updateobjectsmenu(hg::gcf());
}

void updateviewmenu(hg::Handle hfig) {
  const rt::Value views = getappdata1(hfig, "SavedViews");
  const rt::Value handles = getappdata1(hfig, "handles");
  for (const char* tag : {"Vsaved2D", "Vsaved3D", "Vsaved2D3D"})
    hg::delete_objects(hg::allchild(getfield1(handles, tag).scalar()));
  // Columns read: 1 the name, 2 the camera position, 7 the plan y limits.
  if (!views.is_cell() || views.cols() < 7) return;
  const std::size_t n = views.rows();
  for (std::size_t r = 0; r < n; ++r) {
    const auto cell = [&](std::size_t c) -> const rt::Value& { return views.cell_at(r + c * n); };
    const char* tag = viewsubmenu(!cell(1).isempty(), !cell(6).isempty());
    if (!tag) continue;
    hg::uimenu(getfield1(handles, tag).scalar(),
               {{"Label", cell(0).str()}, {"Tag", "CustomView"}, {"Callback", kSetCommand}});
  }
}

void updateviewmenu() {
  updateviewmenu(hg::gcf());
}

}  // namespace gn
