#include "app/objectsmenu.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/dispatcher.hpp"
#include "platform/graphics/childwatch.hpp"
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

// The place in kinds() of the kind tagged `tag`, when the menu lists it.
std::optional<std::size_t> kindindex(const std::string& tag) {
  const std::vector<Kind>& k = kinds();
  const auto kind = std::find_if(k.begin(), k.end(), [&](const Kind& c) { return tag == c.tag; });
  if (kind == k.end()) return std::nullopt;
  return static_cast<std::size_t>(kind - k.begin());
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

// Plan object h as its entry shows it.
Named named(hg::Handle h) {
  return {getappdata1(h, "nom").str(),
          rt::Value::row(
              {h, checkstate(h, "active"), checkstate(h, "visible2D"), checkstate(h, "visible3D")}),
          h};
}

// The plan objects kind by kind (in the order of kinds()), each kind by name in character-code
// order; equal names keep their order. Each child's tag is read once, whatever the kinds.
std::vector<std::vector<Named>> objectsbyname(hg::Handle ax) {
  const std::vector<Kind>& k = kinds();
  std::vector<std::vector<Named>> objects(k.size());
  for (hg::Handle h : hg::allchild(ax))
    if (const std::optional<std::size_t> kind = kindindex(hg::get_string(h, "Tag")))
      objects[*kind].push_back(named(h));
  for (std::vector<Named>& o : objects)
    std::stable_sort(o.begin(), o.end(),
                     [](const Named& a, const Named& b) { return a.name < b.name; });
  return objects;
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

// The check marks of an entry kept for object o set again from its record, with the states
// the entry keeps: the entry and the item the user chose stay (the menu is rebuilt from an
// item's own command).
void markobject(hg::Handle entry, const Kind& kind, const Named& o) {
  static const EntryValues v;
  hg::set(entry, "UserData", o.state);
  const std::vector<hg::Handle> items = hg::allchild(entry);  // newest first
  for (std::size_t i = 0; i < kind.entries.size() && i < items.size(); ++i) {
    const Operation& op = kind.entries[kind.entries.size() - 1 - i].op;
    if (*op.check) hg::set(items[i], "Checked", checked(o.h, op.check) ? v.on : v.off);
  }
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

// An object as its entry shows it, and the entry.
struct Item : Named {
  hg::Handle entry = 0;
};

// The submenu made to list `objects`: entries still true stay, the others go, the missing ones
// are made and put in their places; when the entries kept are out of order or many are
// missing, the submenu is emptied and filled again. Gives each object with its entry.
std::vector<Item> syncsubmenu(hg::Handle submenu, const Kind& kind,
                              const std::vector<Named>& objects) {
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
  const bool anew = !ordered || made > kPlacedEntries;
  std::vector<hg::Handle> gone;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (!used[i] || anew) gone.push_back(shown[i].entry);
  hg::delete_objects(gone);
  std::vector<Item> items;
  items.reserve(objects.size());
  for (const Named& o : objects) items.push_back({o});
  if (anew) {
    for (Item& i : items) i.entry = addobject(submenu, kind, i);
    return items;
  }
  // Children are listed newest first: the entry i of the list belongs that far from the end.
  std::size_t count = shown.size() - gone.size();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (kept[i] >= 0) {
      items[i].entry = shown[static_cast<std::size_t>(kept[i])].entry;
      continue;
    }
    items[i].entry = addobject(submenu, kind, objects[i]);
    ++count;
    if (count - 1 - i > 0) hg::uistack(items[i].entry, "down", static_cast<int>(count - 1 - i));
  }
  return items;
}

// What the menu of a plan shows, and which of the plan's objects changed since: an edit of
// one object changes that object's entry, without reading the others. The plan's children and
// the kind submenus are watched; an entry changed or a submenu reordered by anyone else, or
// the plan's children reordered, and the next update reads every object again.
class MenuWatch : public hg::ChildWatch {
 public:
  struct Plan {
    bool all = true;                       // every object to read at the next update
    std::unordered_set<hg::Handle> dirty;  // the objects changed since the last update
    std::vector<hg::Handle> submenus;      // one per kind
    std::vector<std::vector<Item>> shown;  // per kind, in the order shown
    std::unordered_map<hg::Handle, std::size_t> kindof;  // an object listed -> its kind
  };

  // The plan of axes ax, its menu made of `submenus`; watched from now on.
  Plan& of(hg::Handle ax, const std::vector<hg::Handle>& submenus) {
    Plan& p = keptfor(plans_, ax);
    if (p.submenus != submenus) {
      std::erase_if(owner_, [](const auto& e) { return !hg::ishandle(e.first); });
      p.all = true;
      p.submenus = submenus;
      for (hg::Handle m : submenus) {
        owner_[m] = ax;
        watch(m);
      }
    }
    return p;
  }
  // While the menu changes its own entries, what it does is not taken for a change by others.
  bool syncing = false;

 private:
  void touch(hg::Handle parent, hg::Handle h) {
    if (const auto it = plans_.find(parent); it != plans_.end()) {
      it->second.dirty.insert(h);
    } else if (!syncing) {
      stale(parent);
    }
  }
  void stale(hg::Handle submenu) {
    if (const auto o = owner_.find(submenu); o != owner_.end())
      if (const auto it = plans_.find(o->second); it != plans_.end()) it->second.all = true;
  }
  void joined(hg::Handle parent, hg::Handle h) override { touch(parent, h); }
  void left(hg::Handle parent, hg::Handle h) override { touch(parent, h); }
  void childchanged(hg::Handle parent, hg::Handle h, std::string_view property) override {
    if (plans_.contains(parent) ? property == "Tag" : property == "Label" || property == "UserData")
      touch(parent, h);
  }
  void childappdata(hg::Handle parent, hg::Handle h, std::string_view key) override {
    if (plans_.contains(parent) &&
        (key == "nom" || key == "active" || key == "visible2D" || key == "visible3D"))
      touch(parent, h);
  }
  void reordered(hg::Handle parent) override {
    if (const auto it = plans_.find(parent); it != plans_.end())
      it->second.all = true;
    else if (!syncing)
      stale(parent);
  }
  void gone(hg::Handle parent) override {
    stale(parent);
    owner_.erase(parent);
    plans_.erase(parent);
  }

  std::unordered_map<hg::Handle, Plan> plans_;
  std::unordered_map<hg::Handle, hg::Handle> owner_;  // a kind submenu -> its plan
};

MenuWatch& menuwatch() {
  static MenuWatch w;
  return w;
}

// Object h as its entry should show it, when it is a plan object of a listed kind.
std::optional<std::pair<std::size_t, Named>> listed(hg::Handle ax, hg::Handle h) {
  if (!hg::ishandle(h) || hg::get(h, "Parent") != rt::Value(ax)) return std::nullopt;
  const std::optional<std::size_t> kind = kindindex(hg::get_string(h, "Tag"));
  if (!kind) return std::nullopt;
  return std::make_pair(*kind, named(h));
}

// The entries of the objects changed put right: the entry of an object no longer listed goes,
// the entry of an object whose name or states changed is made again where its name puts it,
// the others are left alone. Entries go first, so that those made are placed among the
// objects still there.
void placeentries(MenuWatch::Plan& p, hg::Handle ax, const std::vector<hg::Handle>& changed) {
  std::vector<std::pair<std::size_t, Named>> made;
  for (hg::Handle h : changed) {
    auto now = listed(ax, h);
    if (const auto was = p.kindof.find(h); was != p.kindof.end()) {
      std::vector<Item>& items = p.shown[was->second];
      const auto it =
          std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.h == h; });
      if (now && now->first == was->second && it->name == now->second.name) {
        if (it->state != now->second.state) {
          markobject(it->entry, kinds()[was->second], now->second);
          it->state = now->second.state;
        }
        continue;
      }
      hg::delete_object(it->entry);
      items.erase(it);
      p.kindof.erase(was);
    }
    if (now) made.push_back(std::move(*now));
  }
  const auto byname = [](const Item& a, const Item& b) { return a.name < b.name; };
  std::unordered_map<hg::Handle, std::size_t> rank;  // read only for names borne twice
  for (const auto& [k, o] : made) {
    std::vector<Item>& items = p.shown[k];
    const Item item{o};
    auto [first, last] = std::equal_range(items.begin(), items.end(), item, byname);
    if (first != last) {
      // Equal names keep the order of the plan's children: the newest first.
      if (rank.empty())
        for (hg::Handle c : hg::allchild(ax)) rank.emplace(c, rank.size());
      first = std::find_if(first, last, [&](const Item& i) { return rank.at(i.h) > rank.at(o.h); });
    }
    const auto pos = static_cast<std::size_t>(first - items.begin());
    const hg::Handle entry = addobject(p.submenus[k], kinds()[k], o);
    items.insert(first, {o, entry});
    p.kindof.emplace(o.h, k);
    // Children are listed newest first: the entry shown at pos is that far from the end.
    if (items.size() - 1 - pos > 0)
      hg::uistack(entry, "down", static_cast<int>(items.size() - 1 - pos));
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
  std::vector<hg::Handle> submenus;
  for (const Kind& k : kinds()) submenus.push_back(kindsubmenu(menu, k.label));
  MenuWatch& watch = menuwatch();
  const struct Syncing {
    MenuWatch& w;
    explicit Syncing(MenuWatch& w) : w(w) { w.syncing = true; }
    ~Syncing() { w.syncing = false; }
  } syncing(watch);
  MenuWatch::Plan& p = watch.of(ax, submenus);
  // The objects changed that are or were listed (not the marks of a selection, say).
  std::vector<hg::Handle> changed;
  for (hg::Handle h : p.dirty)
    if (p.kindof.contains(h) || (hg::ishandle(h) && kindindex(hg::get_string(h, "Tag"))))
      changed.push_back(h);
  if (!p.all && changed.size() <= kPlacedEntries) {
    p.dirty.clear();
    p.all = true;  // until done: a change cut short by an error is made whole next time
    placeentries(p, ax, changed);
    p.all = false;
    return;
  }
  // Every object read: a model opened, a large batch, or the menu changed from outside.
  p.all = true;
  p.dirty.clear();
  const std::vector<std::vector<Named>> objects = objectsbyname(ax);
  p.shown.assign(kinds().size(), {});
  p.kindof.clear();
  for (std::size_t k = 0; k < kinds().size(); ++k) {
    p.shown[k] = syncsubmenu(submenus[k], kinds()[k], objects[k]);
    for (const Item& i : p.shown[k]) p.kindof.emplace(i.h, k);
  }
  p.all = false;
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
