#include "app/objectsmenu.hpp"

#include <algorithm>
#include <string>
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

// The kind submenu of the objects menu labelled `label`, emptied.
hg::Handle emptiedsubmenu(hg::Handle menu, const char* label) {
  for (hg::Handle h : hg::allchild(menu))
    if (hg::get_string(h, "Label") == label) {
      hg::delete_objects(hg::allchild(h));
      return h;
    }
  throw rt::RuntimeError(std::string("The objects menu has no entry \"") + label + "\".");
}

struct Named {
  std::string name;
  hg::Handle h;
};

// The plan objects of a kind by name, in character-code order; equal names keep their order.
std::vector<Named> objectsbyname(hg::Handle ax, const char* tag) {
  std::vector<Named> objects;
  for (hg::Handle h : hg::allchild(ax))
    if (hg::get_string(h, "Tag") == tag) objects.push_back({getappdata1(h, "nom").str(), h});
  std::stable_sort(objects.begin(), objects.end(),
                   [](const Named& a, const Named& b) { return a.name < b.name; });
  return objects;
}

// The values every operation entry shares, made once.
struct EntryValues {
  rt::Value on{"on"};
  rt::Value off{"off"};
  hg::Callback set{kSetCommand};
};

void addobject(hg::Handle submenu, const Kind& kind, const Named& o) {
  static const EntryValues v;
  const hg::Handle entry = hg::uimenu(submenu, {{"Label", o.name}});
  const rt::Value object(o.h);
  for (const Entry& e : kind.entries) {
    const bool checked = *e.op.check && getappdata1(o.h, e.op.check).scalar() != 0;
    hg::uimenu(entry, {{"Label", e.op.label},
                       {"Tag", e.op.tag},
                       {"UserData", object},
                       {"Callback", v.set},
                       {"Separator", e.rule ? v.on : v.off},
                       {"Checked", checked ? v.on : v.off}});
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
  for (const Kind& kind : kinds()) {
    const hg::Handle submenu = emptiedsubmenu(menu, kind.label);
    for (const Named& o : objectsbyname(ax, kind.tag)) addobject(submenu, kind, o);
  }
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
