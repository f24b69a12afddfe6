/*
 * Keeps the tree of graphics objects: creates, copies, reorders, searches and destroys them, and
 * reads and writes their properties and application data. Public writes of properties go through
 * set_one, which checks a value and hands plain ones to detail::store; that stamps the object,
 * raises the shared generation counter and tells the observers. Reads go through get_one, which
 * works out what is not simply stored, such as automatic limits. New objects stay silent until
 * notify_created marks them announced. The tree, the observers and the focus history live in
 * world(), so one call can change what the next one sees.
 */
#include "platform/graphics/graphics.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/colorlimits.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/heldappdata.hpp"
#include "platform/graphics/internal.hpp"
#include "platform/graphics/toolkit.hpp"
#include "platform/graphics/observer.hpp"
#include "platform/graphics/textposition.hpp"
#include "platform/runtime/errors.hpp"

namespace hg {

namespace detail {

// Negative when the type has no such property; value_of, by contrast, goes through index(), which
// raises an error for an unknown name.
int prop_index(const Object& o, std::string_view name) {
  return o.info().find(name);
}

// Gives the value as stored. Automatic limits and other derived properties are not worked out
// here, so use get_one when the value shown to a caller is wanted.
const rt::Value& value_of(const Object& o, std::string_view name) {
  return o.value(o.info().index(name));
}

std::string string_of(const Object& o, std::string_view name) {
  return value_of(o, name).str();
}

// Counts every change of the model; what is derived from many objects (automatic limits)
// is cached against it.
std::uint64_t g_generation = 0;

// The stamp moves even for an object not yet announced, so caches keyed on the generation notice
// it. The observers are told only after notify_created, since before that they have not heard of
// the handle.
void notify_changed(const Object& o, std::string_view property) {
  o.stamp = ++g_generation;
  if (!o.announced) return;
  for (Observer* ob : world().observers) ob->changed(o.handle(), property);
}

// Application data is not part of what is drawn: neither the stamp nor the generation moves, so
// cached automatic limits stay valid after such a change.
void notify_appdata(const Object& o, std::string_view key) {
  if (!o.announced) return;
  for (Observer* ob : world().observers) ob->appdata_changed(o.handle(), key);
}

void forget_focus(Handle fig) {
  std::vector<Handle>& history = world().focus_history;
  history.erase(std::remove(history.begin(), history.end(), fig), history.end());
}

// Taking the figure out first keeps it in the history at most once, the most recent last: with 1,
// 2, 3 in the history, remembering 1 gives 2, 3, 1.
void remember_focus(Handle fig) {
  forget_focus(fig);
  world().focus_history.push_back(fig);
}

// The storing path that announces. Object::store, called directly elsewhere in this code, only
// writes the value; it is used where silence is wanted or where the notice is sent separately. A
// CurrentFigure set to one handle also enters the focus history here, so a direct store of it must
// call remember_focus itself if the history is to follow.
void store(Object& o, int index, rt::Value v) {
  static const int cur_fig = type_info(Type::Root).index("CurrentFigure");
  if (o.type() == Type::Root && index == cur_fig && v.numel() == 1) remember_focus(v.scalar());
  o.store(index, std::move(v));
  notify_changed(o, o.info().def(index).name);
}

void store(Object& o, std::string_view name, rt::Value v) {
  store(o, o.info().index(name), std::move(v));
}

}  // namespace detail

namespace {

using detail::store;
using detail::string_of;
using detail::value_of;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A function-local static, so the sink exists from its first use on, whichever of set_error_sink
// and report_error comes first.
std::function<void(const std::string&)>& error_sink() {
  static std::function<void(const std::string&)> sink = [](const std::string& m) {
    std::cerr << m << '\n';
  };
  return sink;
}

bool starts_with_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

// "DefaultUIControlFontSize" -> (uicontrol, FontSize); false when it names no such pair.
bool split_default(std::string_view rest, const TypeInfo*& type, int& index) {
  // The longest type name that fits wins, and only if the remainder is a property of that type.
  // For "UIControlFontSize" the type is UIControl and the remainder "FontSize". The index is
  // written together with best, so the two stay a pair; without a match index keeps what the
  // caller had in it.
  const TypeInfo* best = nullptr;
  for (int t = 1; t < kTypeCount; ++t) {
    const TypeInfo& ti = type_info(static_cast<Type>(t));
    if (starts_with_ci(rest, ti.name()) && (!best || ti.name().size() > best->name().size())) {
      const int i = ti.find(rest.substr(ti.name().size()));
      if (i >= 0) {
        best = &ti;
        index = i;
      }
    }
  }
  type = best;
  return best != nullptr;
}

// "on" is visible at once. Otherwise the root's ShowHiddenHandles overrides the object's own
// setting, and "callback" counts as visible only while at least one callback frame is active.
// Whatever is left is hidden.
bool handle_visible(const Object& o) {
  // Read in place: searches ask this of every object of the tree.
  const std::u16string& hv = o.value(prop::HandleVisibility).chars();
  if (hv == u"on") return true;
  static const int show = type_info(Type::Root).index("ShowHiddenHandles");
  if (world().root().value(show).chars() == u"on") return true;
  if (hv == u"callback") return !detail::frames().empty();
  return false;
}

// The one table of which type may hang under which, asked by creation, reparenting and copying
// alike. A type without a case of its own falls to the default and can live only in an axes, so a
// new type meant for another place needs its case here.
bool parent_allowed(Type child, Type parent) {
  switch (child) {
    case Type::Root:
      return false;
    case Type::Figure:
      return parent == Type::Root;
    case Type::Axes:
    case Type::UIControl:
    case Type::UIContextMenu:
    case Type::UIToolbar:
      return parent == Type::Figure;
    case Type::UIMenu:
      return parent == Type::Figure || parent == Type::UIMenu || parent == Type::UIContextMenu;
    case Type::UIPushTool:
    case Type::UIToggleTool:
      return parent == Type::UIToolbar;
    default:
      return parent == Type::Axes;
  }
}

// The flag is raised before the observers are called, so that a property they set on the object
// from within created() is announced like any other change.
void notify_created(Object& o) {
  o.stamp = ++detail::g_generation;
  o.announced = true;
  for (Observer* ob : world().observers) ob->created(o.handle());
}

// Children are listed newest first unless they were reordered, so the first match is the one
// wanted. Objects already being destroyed are passed over, as they must not become current.
Object* newest_child_of_type(Object& parent, Type t, const Object* except) {
  for (Object* c : parent.children())
    if (c->type() == t && c != except && !c->deleting) return c;
  return nullptr;
}

// The figure to make current when the current one goes: the one current before it, as a
// desktop gives the focus back; the newest when none of those is left.
Object* previous_focus(const Object& gone) {
  // Read from the back, the most recent first. A handle may no longer name a live figure, so every
  // candidate is looked up and tested before it is accepted.
  const std::vector<Handle>& history = world().focus_history;
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    Object* f = world().find(*it);
    if (f && f != &gone && f->type() == Type::Figure && !f->deleting) return f;
  }
  return newest_child_of_type(world().root(), Type::Figure, &gone);
}

// Clears the references the root and figures keep to an object that goes away.
void forget(Object& o) {
  Object& root = world().root();
  static const int cur_fig = type_info(Type::Root).index("CurrentFigure");
  if (o.type() == Type::Figure) {
    if (root.value(cur_fig).numel() == 1 && root.value(cur_fig).scalar() == o.handle()) {
      Object* next = previous_focus(o);
      // Stored directly: the observers get no notice of this change, and the figure that follows
      // keeps the place in the history it already had.
      root.store(cur_fig, next ? rt::Value(next->handle()) : rt::Value());
    }
    detail::forget_focus(o.handle());
  }
  if (Object* fig = figure_of(o.parent())) {
    static const int cur_obj = type_info(Type::Figure).index("CurrentObject");
    static const int cur_ax = type_info(Type::Figure).index("CurrentAxes");
    const rt::Value& co = fig->value(cur_obj);
    // The current object simply becomes empty, whereas the current axes below passes to the newest
    // axes left in the figure, and becomes empty only when there is none.
    if (co.numel() == 1 && co.scalar() == o.handle()) fig->store(cur_obj, rt::Value());
    const rt::Value& ca = fig->value(cur_ax);
    if (o.type() == Type::Axes && ca.numel() == 1 && ca.scalar() == o.handle()) {
      Object* next = newest_child_of_type(*fig, Type::Axes, &o);
      fig->store(cur_ax, next ? rt::Value(next->handle()) : rt::Value());
    }
  }
}

// Works from the leaves up: the children go first, then the object's own DeleteFcn runs while its
// handle can still be looked up, then the references to it are cleared, the observers told and the
// object erased. The deleting flag ends a second call at once, for example when a DeleteFcn
// deletes its own object.
void destroy(Object& o) {
  if (o.deleting) return;
  o.deleting = true;
  ++detail::g_generation;
  const Handle h = o.handle();
  // Handles are collected rather than pointers, because the DeleteFcn of one child may delete a
  // sibling. The lookup below then finds nothing and skips it, where a kept pointer would dangle.
  std::vector<Handle> kids;
  for (Object* c : o.children()) kids.push_back(c->handle());
  for (Handle k : kids)
    if (Object* c = world().find(k)) destroy(*c);
  detail::run_callback(o, prop::DeleteFcn);
  // Whatever the DeleteFcn added meanwhile goes too.
  for (bool again = true; again;) {
    again = false;
    for (Object* c : o.children())
      if (!c->deleting) {
        // Destroying a child changes the list being walked, so the walk is left by the break and
        // started anew until it finds no child that is not already being deleted.
        destroy(*c);
        again = true;
        break;
      }
  }
  forget(o);
  // An object whose creation failed was never announced, so its removal is not reported either.
  if (o.announced)
    for (Observer* ob : world().observers) ob->deleted(h);
  world().erase(o);
}

// Changes the units without moving the object on the screen: the place is taken in pixels under
// the old units and written back in the new ones. An object without a Position only has its units
// stored.
void set_units(Object& o, int index, const rt::Value& v) {
  const int pos = detail::prop_index(o, "Position");
  if (o.type() == Type::Text) {
    // The anchor stays where it is drawn: its Position is restated in the new units.
    const Vec3 at = o.parent() && o.parent()->type() == Type::Axes
                        ? text_anchor_pixels(o.handle())
                        : Vec3{kNaN, kNaN, 0};
    // A copy, taken before the first store, because the new position is worked out from the
    // previous value after the units have changed.
    const rt::Value previous = o.value(pos);
    store(o, index, v);
    // Without a finite place in pixels, as for a text whose parent is not an axes, the units
    // change and the Position numbers stay as they were.
    if (std::isfinite(at.x) && std::isfinite(at.y))
      store(o, pos, text_position_at(o.handle(), at.x, at.y, v.str(), previous));
    return;
  }
  if (pos < 0) {
    store(o, index, v);
    return;
  }
  // Taken before anything is stored, while Position and Units still belong together.
  const Rect px = detail::pixel_rect(o);
  const Rect r = detail::rect_from_pixels(o, px, v.str());
  // Both values change before anyone hears of either: an observer reading the position
  // between them would place the object by the old numbers in the new units.
  o.store(pos, rt::Value::row({r[0], r[1], r[2], r[3]}));
  o.store(index, v);
  detail::notify_changed(o, "Units");
  detail::notify_changed(o, "Position");
}

// Both checks come before the first change, so a refused move leaves the tree as it was.
void reparent(Object& o, const rt::Value& v) {
  Object& np = world().at(v.scalar());
  if (!parent_allowed(o.type(), np.type()))
    throw rt::RuntimeError("A " + o.info().name() + " cannot be a child of a " + np.info().name() +
                           ".");
  // Walks from the new parent up to the root. Meeting the object on the way means it would hang
  // below itself, as when a menu is moved into one of its own submenus, and the tree would become
  // a loop cut off from the root.
  for (Object* a = &np; a; a = a->parent())
    if (a == &o) throw rt::RuntimeError("An object cannot be its own descendant.");
  // Leaves the old list before joining the new one, so that the object is never listed twice, even
  // when the new parent is the present one.
  if (Object* p = o.parent()) p->remove_child(&o);
  o.set_parent(&np);
  np.add_child(&o);
  detail::notify_changed(o, "Parent");
}

// Accepts only a permutation of the children a caller can see. Hidden children cannot be named by
// someone who does not see them, so they are kept and put after the visible ones in their old
// order: with A and B visible and T hidden, setting B, A gives B, A, T.
void set_children(Object& o, const rt::Value& v) {
  std::vector<Handle> order = handles_of(v);
  std::vector<Object*> visible, hidden;
  for (Object* c : o.children()) (handle_visible(*c) ? visible : hidden).push_back(c);
  std::vector<Object*> now;
  for (Handle h : order) {
    auto it =
        std::find_if(visible.begin(), visible.end(), [&](Object* c) { return c->handle() == h; });
    // Refuses a handle that is not a visible child as well as one given twice; the size test after
    // the loop then catches children left out. The list is replaced only when all of this has
    // passed.
    if (it == visible.end() || std::find(now.begin(), now.end(), *it) != now.end())
      throw rt::RuntimeError("Children may only be reordered.");
    now.push_back(*it);
  }
  if (now.size() != visible.size()) throw rt::RuntimeError("Children may only be reordered.");
  now.insert(now.end(), hidden.begin(), hidden.end());
  o.set_children_list(now);
  detail::notify_changed(o, "Children");
}

// Records a default for objects created later below this one; existing objects keep their values.
// The caller has already matched the prefix "default", whose seven letters are cut off here.
void set_default(Object& o, std::string_view name, const rt::Value& v) {
  const TypeInfo* t = nullptr;
  int index = -1;
  if (!split_default(name.substr(7), t, index))
    throw rt::RuntimeError("There is no '" + std::string(name) + "' property in the '" +
                           o.info().name() + "' class.");
  const PropDef& p = t->def(index);
  // Checked now, because create_object stores defaults without checking them again. A callback
  // default is kept as given and turned into a Callback when an object is created.
  rt::Value checked = p.kind == Kind::Callback ? v : checked_value(*t, p, v);
  // An entry for the same type and property is replaced, so an object holds at most one default
  // for each pair.
  for (auto& d : o.defaults())
    if (d.type == t->type() && d.index == index) {
      d.value = std::move(checked);
      return;
    }
  o.defaults().push_back({t->type(), index, std::move(checked)});
}

// "default" and "factory" both have seven letters, so one cut serves both. For "default" the
// search starts at the object itself and climbs, and the nearest entry wins; when none is found,
// or for "factory", the value built into the property definition is returned.
rt::Value get_default(const Object& o, std::string_view name) {
  const bool factory = starts_with_ci(name, "factory");
  const TypeInfo* t = nullptr;
  int index = -1;
  if (!split_default(name.substr(7), t, index))
    throw rt::RuntimeError("There is no '" + std::string(name) + "' property in the '" +
                           o.info().name() + "' class.");
  if (!factory)
    for (const Object* a = &o; a; a = a->parent())
      for (const auto& d : a->defaults())
        if (d.type == t->type() && d.index == index) return d.value;
  return t->def(index).def;
}

// Whether an object drawn in an axes holds this very number or word already, set: setting it
// again changes nothing, so that nothing is stored, announced or drawn again (restating the
// material of every object of a large scene costs next to nothing). Tables are stored anew
// (a view keeps what it derived from the table it was given); windows, controls and menus hear
// of every set (showing a context menu again is a set of its Visible to "on").
bool holds_already(const Object& o, int index, const rt::Value& v) {
  if (!(v.is_char() || (v.is_numeric() && v.numel() == 1))) return false;
  switch (o.type()) {
    case Type::Line:
    case Type::Patch:
    case Type::Surface:
    case Type::Text:
    case Type::Light:
    case Type::Image:
      // An unset property may equal the new value merely through its built-in default. It is still
      // stored then, so that it counts as set from here on.
      return o.is_set(index) && o.value(index) == v;
    default:
      return false;
  }
}

// The path of a single property write: find the property, refuse read-only ones, branch off
// callbacks and the properties with effects on the tree, then check the value, store it and turn
// its mode to manual. The branches that return early take care of their own notices.
void set_one(Object& o, std::string_view name, const Arg& arg) {
  const TypeInfo& t = o.info();
  const int index = t.find(name);
  if (index < 0) {
    if (starts_with_ci(name, "default")) {
      // A default is kept as a value, and a closure has none that could be kept, so only a command
      // string passes.
      if (arg.is_callback() && arg.callback().is_closure())
        throw rt::RuntimeError("A default callback must be a command string.");
      return set_default(o, name,
                         arg.is_callback() ? rt::Value(arg.callback().text()) : arg.value());
    }
    t.index(name);  // raises the unknown-property error
  }
  const PropDef& p = t.def(index);
  if (p.read_only)
    throw rt::RuntimeError("Attempt to modify the read-only property '" + p.name + "' of a " +
                           t.name() + ".");
  if (p.kind == Kind::Callback) {
    // A string becomes a command, an empty value clears the callback, and anything else raises an
    // error before the old callback is touched.
    Callback cb = arg.is_callback()       ? arg.callback()
                  : arg.value().is_char() ? Callback(arg.value().str())
                  : arg.value().isempty()
                      ? Callback()
                      : throw rt::RuntimeError("Bad value for " + t.name() + " property '" +
                                               p.name + "': a callback is expected");
    o.store_callback(index, std::move(cb));
    detail::notify_changed(o, p.name);
    return;
  }
  if (arg.is_callback())
    throw rt::RuntimeError("Bad value for " + t.name() + " property '" + p.name +
                           "': a closure is not a value");
  const rt::Value& v = arg.value();
  // Parent and Children change the links of the tree, and ApplicationData is kept outside the
  // property values, so none of the three goes through the plain store below.
  switch (index) {
    case prop::Parent:
      return reparent(o, v);
    case prop::Children:
      return set_children(o, v);
    case prop::ApplicationData: {
      if (!v.is_struct() || v.numel() != 1)
        throw rt::RuntimeError("ApplicationData must be a 1x1 struct.");
      o.settle_appdata();
      const AppData old = std::exchange(o.appdata(), AppData());
      for (const std::string& f : v.field_names()) o.appdata().set(f, v.field(f));
      // Old keys are announced as well as new ones, or an observer would not learn that a key has
      // gone. A key in both is announced twice: replacing a, b by b, c reports a, b, b, c.
      for (const auto& [key, value] : old.items()) detail::notify_appdata(o, key);
      for (const std::string& f : v.field_names()) detail::notify_appdata(o, f);
      return;
    }
    default:
      break;
  }
  rt::Value checked = checked_value(t, p, v);
  // A reference of this kind must name an object that exists at this moment; an empty value passes
  // and clears the reference.
  if (p.kind == Kind::Handle && !checked.isempty() &&
      (p.name == "CurrentFigure" || p.name == "CurrentAxes" || p.name == "CurrentObject" ||
       p.name == "UIContextMenu") &&
      !world().find(checked.scalar()))
    throw rt::RuntimeError("Bad value for " + t.name() + " property '" + p.name +
                           "': not a valid handle");
  // Handled apart because Position has to be restated together with the units; set_units does all
  // the storing and announcing.
  if (iequals(p.name, "Units")) return set_units(o, index, checked);
  // Skipping an equal value skips only the store. The mode below is still looked at, so giving the
  // very number an automatic property already holds makes it manual all the same.
  if (!holds_already(o, index, checked)) {
    store(o, index, std::move(checked));
    if (o.type() == Type::Patch) detail::sync_patch(o, p.name);
  }
  // Setting a value that has a mode makes the mode manual (XLim -> XLimMode).
  const int mode = t.mode_of(index);
  // Stored only when it is not manual yet, which spares the observers a notice on every repeated
  // set.
  if (mode >= 0 && o.value(mode).str() != "manual") store(o, mode, rt::Value("manual"));
}

// The limits an axes shows for each axis whose mode is auto: its visible data widened to
// round steps (the stored value when there is no data). Cached until the model changes.
std::optional<std::array<double, 2>> automatic_limits(const Object& ax, int axis) {
  struct Cached {
    std::uint64_t generation;
    Bounds bounds;
  };
  static std::unordered_map<Handle, Cached> cache;
  auto it = cache.find(ax.handle());
  // Any change of the model makes the entry stale, even one in another figure. Reading XLim, YLim
  // and ZLim in a row without a change between them therefore works out the bounds once and takes
  // one axis from them each time.
  if (it == cache.end() || it->second.generation != detail::g_generation) {
    // Entries of deleted axes are not removed one by one, so the whole cache is dropped when it
    // passes 1024 entries. It is refilled on demand, which costs time but no correctness.
    if (cache.size() > 1024) cache.clear();
    it = cache.insert_or_assign(ax.handle(), Cached{detail::g_generation, limits_bounds(ax.handle())}).first;
  }
  const Bounds& b = it->second.bounds;
  if (b.empty()) return std::nullopt;
  return auto_limits(b.lo[axis], b.hi[axis]);
}

// Properties whose answer depends on other state are worked out first, and the stored value at the
// end serves the rest. No result is written back, so a derived limit is not found by reading
// Object::value directly.
rt::Value get_one(const Object& o, std::string_view name) {
  const TypeInfo& t = o.info();
  const int index = t.find(name);
  if (index < 0) {
    if (starts_with_ci(name, "default") || starts_with_ci(name, "factory"))
      return get_default(o, name);
    t.index(name);
  }
  const PropDef& p = t.def(index);
  if (o.type() == Type::Axes) {
    static const TypeInfo& ax = type_info(Type::Axes);
    static const std::array<int, 3> limits = {ax.index("XLim"), ax.index("YLim"),
                                              ax.index("ZLim")};
    static const int clim = ax.index("CLim");
    // Reads the mode that belongs to the property asked for. It is called only after the index is
    // known to be one of the limits, which have such a mode.
    const auto automatic = [&] { return o.value(ax.mode_of(index)).chars() == u"auto"; };
    // With automatic limits but no data there is nothing to derive, and the read falls through to
    // the stored value.
    for (int axis = 0; axis < 3; ++axis)
      if (index == limits[static_cast<std::size_t>(axis)] && automatic())
        if (const auto l = automatic_limits(o, axis)) return rt::Value::row({(*l)[0], (*l)[1]});
    if (index == clim && automatic()) {
      const std::array<double, 2> c = automatic_color_limits(o.handle());
      return rt::Value::row({c[0], c[1]});
    }
  }
  switch (index) {
    case prop::Type:
      return t.name_value();
    case prop::Parent:
      return o.parent() ? rt::Value(o.parent()->handle()) : rt::Value();
    case prop::Children: {
      std::vector<Handle> hs;
      // Hidden children, such as the labels of an axes, are left out here; allchild lists them as
      // well.
      for (const Object* c : o.children())
        if (handle_visible(*c)) hs.push_back(c->handle());
      return handles_value(hs);
    }
    case prop::BeingDeleted:
      return rt::Value(o.deleting ? "on" : "off");
    case prop::ApplicationData:
      o.settle_appdata();
      return o.appdata().as_struct();
    default:
      break;
  }
  if (p.kind == Kind::Callback) return o.callback(index).value();
  if (p.name == std::string_view("Extent")) return detail::extent(o);
  if (o.type() == Type::Axes && p.name == std::string_view("CurrentPoint"))
    return detail::axes_current_point(o);
  // The pointer's real place, wherever it is (over another program, a window's frame).
  if (o.type() == Type::Root && p.name == std::string_view("PointerLocation"))
    if (const auto at = toolkit().pointer_location()) {
      const rt::Value s = o.value(o.info().index("ScreenSize"));
      // The pointer is a point, so it goes through the rectangle conversion with zero width and
      // height, and only the first two numbers of the result are used.
      const Rect loc = detail::to_units({(*at)[0], (*at)[1], 0, 0},
                                        string_of(o, "Units"), s[2], s[3]);
      return rt::Value::row({loc[0], loc[1]});
    }
  return o.value(index);
}

// Builds an object in a fixed order: parent, defaults, labels of an axes, given properties,
// current object, notices, CreateFcn. Up to the notices nothing reaches the observers, so what
// they first see is a complete object.
Handle create_object(Type type, Handle parent_handle, const PropList& props) {
  // The parent may come with the properties; the figure handle kind too.
  bool integer_handle = type == Type::Figure;
  // Read ahead because make() needs the parent and the kind of handle before there is an object to
  // set properties on.
  for (const auto& [name, arg] : props) {
    if (iequals(name, "Parent") && !arg.is_callback()) parent_handle = arg.value().scalar();
    if (type == Type::Figure && iequals(name, "IntegerHandle") && !arg.is_callback())
      integer_handle = iequals(arg.value().str(), "on");
  }
  // A figure hangs under the root whatever Parent was given.
  if (type == Type::Figure) parent_handle = kRoot;
  Object& parent = world().at(parent_handle);
  const TypeInfo& info = type_info(type);
  if (!parent_allowed(type, parent.type()))
    throw rt::RuntimeError("A " + info.name() + " cannot be a child of a " + parent.info().name() +
                           ".");
  if (type == Type::Figure) {
    for (const auto& d : world().root().defaults())
      if (d.type == Type::Figure && iequals(info.def(d.index).name, "IntegerHandle"))
        integer_handle = iequals(d.value.str(), "on");
  }
  // Asked before the new figure is made, so that the figure itself cannot influence the answer.
  const Handle opener = type == Type::Figure ? opening_modal() : kRoot;
  Object& o = world().make(type, &parent, integer_handle);
  o.opened_from_modal = opener;
  // Defaults of the ancestors, the nearest last so that it wins.
  std::vector<Object*> chain;
  // Collected from the parent up to the root and then applied backwards. If the root holds a
  // default of 1 and the axes a default of 2 for the same property, 1 is stored first and 2
  // replaces it.
  for (Object* a = &parent; a; a = a->parent()) chain.push_back(a);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& d : (*it)->defaults())
      if (d.type == type) {
        if (info.def(d.index).kind == Kind::Callback)
          o.store_callback(d.index, d.value.is_char() ? Callback(d.value.str()) : Callback());
        else
          o.store(d.index, d.value);
      }
  if (type == Type::Axes) {
    // Title and axis labels are hidden text children of the axes.
    for (const char* label : {"Title", "XLabel", "YLabel", "ZLabel"}) {
      Object& tx = world().make(Type::Text, &o, false);
      // Hidden so that findobj and Children pass over the labels; findall and allchild still reach
      // them.
      tx.store(prop::HandleVisibility, rt::Value("off"));
      o.store(info.index(label), rt::Value(tx.handle()));
    }
  }
  try {
    for (const auto& [name, arg] : props)
      if (!iequals(name, "Parent")) set_one(o, name, arg);
  } catch (...) {
    // A bad property takes the half-built object away again, labels included. It was not announced
    // and is not yet current, so the observers hear nothing, and the caller gets the original
    // error.
    destroy(o);
    throw;
  }
  if (type == Type::UIControl) {
    // Looked at after the properties, since Style may be among them. A list or popup whose Value
    // was not set starts at 1 rather than at the general default.
    const std::string style = string_of(o, "Style");
    const int value = info.index("Value");
    if ((style == "listbox" || style == "popupmenu") && !o.is_set(value)) o.store(value, 1.0);
  }
  Object& root = world().root();
  if (type == Type::Figure) {
    // Stored directly, without a notice; the focus history, which detail::store would have kept,
    // is therefore updated by hand.
    root.store(root.info().index("CurrentFigure"), o.handle());
    detail::remember_focus(o.handle());
  }
  if (type == Type::Axes) parent.store(parent.info().index("CurrentAxes"), o.handle());
  // The labels of an axes are announced before the axes itself, so an observer told of the axes
  // already knows the handles in its Title and label properties.
  for (Object* c : o.children()) notify_created(*c);
  notify_created(o);
  // Runs last, when the object is complete, current and known to the observers, so the callback
  // can use it like any other.
  if (!o.callback(prop::CreateFcn).empty()) detail::run_callback(o, prop::CreateFcn);
  return o.handle();
}

// Copies parents before their children and records each pair of old and new handle in that order.
// Nothing is announced here: handle properties still hold the old handles until copyobj has
// rewritten them.
Object& copy_tree(const Object& src, Object& parent, std::vector<std::pair<Handle, Handle>>& map) {
  Object& o =
      world().make(src.type(), &parent,
                   src.type() == Type::Figure && iequals(string_of(src, "IntegerHandle"), "on"));
  o.copy_state_from(src);
  map.emplace_back(src.handle(), o.handle());
  // Oldest child first, so that the copies keep the order.
  for (const Object* c : src.children_oldest_first()) copy_tree(*c, o, map);
  return o;
}

// A search criterion with what is worked out once rather than for every object: the index of
// the property under its name in each type, the wanted word in lower case.
class Wanted {
 public:
  // Keeps a view of the name and a reference to the value, not copies, so the criteria must
  // outlive this object. They do in search(), where both live until the walk is over.
  Wanted(std::string_view name, const rt::Value& want) : name_(name), want_(want) {
    index_.fill(kUnknown);
    // Only characters below 128 are folded. std::tolower is not defined for arbitrary larger
    // values, so other letters must match exactly.
    if (want.is_char())
      for (char16_t c : want.chars()) word_.push_back(c < 128 ? char16_t(std::tolower(c)) : c);
  }
  bool met_by(const Object& o) const {
    // A type without the property cannot meet the criterion. That is no error, since a search
    // passes through objects of many types.
    const int i = index_in(o.info());
    if (i < 0) return false;
    const PropDef& p = o.info().def(i);
    // Type and Parent are answered from the object itself, because get_one derives them as well
    // and their stored values are not what a caller sees.
    if (i == prop::Type) return want_.is_char() && iequals(want_.str(), o.info().name());
    if (i == prop::Parent)
      return o.parent() && want_.numel() == 1 && want_.is_numeric() &&
             want_.scalar() == o.parent()->handle();
    if (p.kind == Kind::Enum) return want_.is_char() && same_word(o.value(i).chars());
    // A text is never derived when read: it is compared where it is kept.
    if (p.kind == Kind::Text) return o.value(i) == want_;
    // Everything else is compared as a caller would read it, so a search for an XLim finds an axes
    // whose automatic limits are equal to it.
    return get_one(o, p.name) == want_;
  }

 private:
  static constexpr int kUnknown = -2;
  // Looks the name up once per type and remembers the answer, also when the property is missing.
  // The cache is mutable so that met_by can stay const; because of it, one Wanted must not be used
  // from two threads at once.
  int index_in(const TypeInfo& t) const {
    int& i = index_[static_cast<std::size_t>(t.type())];
    if (i == kUnknown) i = t.find(name_);
    return i;
  }
  // The characters of a word equal to the wanted one, letter case aside.
  bool same_word(const std::u16string& w) const {
    // The sizes are compared first because std::equal is given no end for word_ and would read
    // past it when the other word is longer.
    return w.size() == word_.size() &&
           std::equal(w.begin(), w.end(), word_.begin(), [](char16_t a, char16_t b) {
             return (a < 128 ? char16_t(std::tolower(a)) : a) == b;
           });
  }
  std::string_view name_;
  const rt::Value& want_;
  std::u16string word_;
  mutable std::array<int, kTypeCount> index_;
};

void search(Object& o, const std::vector<Wanted>& wanted, bool all, bool figures,
            std::vector<Handle>& out) {
  // With no criteria this holds for every object, which is how findall(fig) lists a whole figure.
  if (std::all_of(wanted.begin(), wanted.end(), [&](const Wanted& w) { return w.met_by(o); }))
    out.push_back(o.handle());
  // No figure holds a figure: a search for figures does not walk the objects they hold.
  if (figures && o.type() == Type::Figure) return;
  // A hidden child cuts off everything below it, even visible objects. The starting object is not
  // tested for visibility itself.
  for (Object* c : o.children())
    if (all || handle_visible(*c)) search(*c, wanted, all, figures, out);
}

std::vector<Handle> search(const std::vector<Handle>& start, const Criteria& criteria, bool all) {
  std::vector<Wanted> wanted;
  wanted.reserve(criteria.size());
  bool figures = false;
  for (const auto& [name, want] : criteria) {
    wanted.emplace_back(name, want);
    // One criterion asking for figures is enough to shorten the walk, since all criteria must be
    // met together.
    figures = figures || (iequals(name, "Type") && want.is_char() && iequals(want.str(), "figure"));
  }
  std::vector<Handle> out;
  // The starts are walked one after the other, so an object below two of them appears twice in the
  // result.
  for (Handle h : start) search(world().at(h), wanted, all, figures, out);
  return out;
}

// A letter followed by letters, digits or underscores: "ok_1" passes, "1ok" and the empty string
// do not. The casts are needed because isalpha and isalnum are undefined for negative char values.
bool is_field_name(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

Type type_named(std::string_view name) {
  const TypeInfo* t = type_by_name(name);
  // The root is refused here, so create() cannot make a second one.
  if (!t || t->type() == Type::Root)
    throw rt::RuntimeError("Unknown graphics object type '" + std::string(name) + "'.");
  return t->type();
}

}  // namespace

// --- objects ---------------------------------------------------------------------------------
Handle create(std::string_view type, Handle parent, const PropList& props) {
  return create_object(type_named(type), parent, props);
}
Handle figure(const PropList& props) {
  return create_object(Type::Figure, kRoot, props);
}
// Brings an existing figure to the front: makes it current, shows it, puts it on top of the root's
// children and asks the observers to raise its window. The two sets go through set(), so they are
// announced and the focus history follows.
Handle figure(Handle fig) {
  const Object* o = world().find(fig);
  if (!o || o->type() != Type::Figure)
    throw rt::RuntimeError("figure: the handle names no figure.");
  set(kRoot, "CurrentFigure", fig);
  set(fig, "Visible", "on");
  uistack(fig, "top");
  for (Observer* ob : world().observers) ob->raised(fig);
  return fig;
}
Handle axes(Handle p, const PropList& props) {
  return create_object(Type::Axes, p, props);
}
// Nothing is stored about the focus here; the observers alone act on it.
void give_focus(Handle control) {
  const Object* o = world().find(control);
  if (!o || o->type() != Type::UIControl)
    throw rt::RuntimeError("give_focus: the handle names no control.");
  for (Observer* ob : world().observers) ob->focused(control);
}
Handle line(Handle p, const PropList& props) {
  return create_object(Type::Line, p, props);
}
Handle patch(Handle p, const PropList& props) {
  return create_object(Type::Patch, p, props);
}
Handle surface(Handle p, const PropList& props) {
  return create_object(Type::Surface, p, props);
}
Handle text(Handle p, const PropList& props) {
  return create_object(Type::Text, p, props);
}
Handle light(Handle p, const PropList& props) {
  return create_object(Type::Light, p, props);
}
Handle image(Handle p, const PropList& props) {
  return create_object(Type::Image, p, props);
}
Handle uicontrol(Handle p, const PropList& props) {
  return create_object(Type::UIControl, p, props);
}
Handle uimenu(Handle p, const PropList& props) {
  return create_object(Type::UIMenu, p, props);
}
Handle uicontextmenu(Handle p, const PropList& props) {
  return create_object(Type::UIContextMenu, p, props);
}
Handle uitoolbar(Handle p, const PropList& props) {
  return create_object(Type::UIToolbar, p, props);
}
Handle uipushtool(Handle p, const PropList& props) {
  return create_object(Type::UIPushTool, p, props);
}
Handle uitoggletool(Handle p, const PropList& props) {
  return create_object(Type::UIToggleTool, p, props);
}

bool ishandle(Handle h) {
  return world().find(h) != nullptr;
}
// True only for a single real number that names an object. A column of handles gives false, even
// when all of them exist.
bool ishandle(const rt::Value& h) {
  return h.numel() == 1 && h.is_numeric() && !h.is_complex() && ishandle(h.scalar());
}

std::string type_of(Handle h) {
  return world().at(h).info().name();
}

void delete_object(Handle h) {
  Object& o = world().at(h);
  if (o.type() == Type::Root) throw rt::RuntimeError("The root object cannot be deleted.");
  destroy(o);
}

void delete_objects(const std::vector<Handle>& hs) {
  // Looked up one at a time, because deleting one object may take later ones of the list with it,
  // as a figure does with its axes. Handles already gone are skipped without an error.
  for (Handle h : hs)
    if (Object* o = world().find(h)) destroy(*o);
}

// --- properties ------------------------------------------------------------------------------
namespace {

// What the automatic camera of an axes is derived from.
bool moves_camera(std::string_view name) {
  // A property that the automatic camera depends on must be listed here, or a plain set of it
  // leaves the camera values as they were.
  static const char* const names[] = {
      "View", "XLim", "YLim", "ZLim", "XLimMode", "YLimMode", "ZLimMode", "XDir", "YDir",
      "ZDir", "DataAspectRatio", "DataAspectRatioMode", "PlotBoxAspectRatio",
      "PlotBoxAspectRatioMode", "CameraPosition", "CameraPositionMode", "CameraTarget",
      "CameraTargetMode", "CameraUpVector", "CameraUpVectorMode", "CameraViewAngle",
      "CameraViewAngleMode", "Projection", "Position", "Units"};
  return std::any_of(std::begin(names), std::end(names),
                     [&](const char* n) { return iequals(name, n); });
}

// Keeps an axes' automatic camera values current after a plain set, as the navigation
// functions do; setting View places the camera from it (its position becomes automatic).
void after_camera_sets(Object& o, const std::vector<std::string_view>& names) {
  if (o.type() != Type::Axes) return;
  // View is in the list above too, so view implies moved and the early return below cannot miss
  // it.
  bool moved = false, view = false;
  for (std::string_view n : names) {
    moved = moved || moves_camera(n);
    view = view || iequals(n, "View");
  }
  if (!moved) return;
  // Must come before the refresh, which otherwise would find a position still marked manual. It
  // uses set_one rather than set(), which would come back into this function.
  if (view) set_one(o, "CameraPositionMode", Arg("auto"));
  refresh_camera(o.handle());
}

}  // namespace

void set(Handle h, std::string_view name, const Arg& value) {
  Object& o = world().at(h);
  set_one(o, name, value);
  after_camera_sets(o, {name});
}

// Sets the properties as set() does but without the camera step afterwards, so no refresh_camera
// follows from here.
void detail::set_view_properties(Handle h, const PropList& props) {
  Object& o = world().at(h);
  for (const auto& [name, arg] : props) set_one(o, name, arg);
}

void set(Handle h, const PropList& props) {
  Object& o = world().at(h);
  // The names are gathered so that the camera is refreshed once after all sets, not after each and
  // from half-changed values. The views point into props, which outlives them.
  std::vector<std::string_view> names;
  for (const auto& [name, arg] : props) {
    set_one(o, name, arg);
    names.push_back(name);
  }
  after_camera_sets(o, names);
}

void set(const std::vector<Handle>& hs, std::string_view name, const Arg& value) {
  for (Handle h : hs) set(h, name, value);
}

// Zero stands for a handle that names nothing. The generation is raised before it is copied to an
// object, so a recorded change is at least 1.
std::uint64_t change_stamp(Handle h) {
  const Object* o = world().find(h);
  return o ? o->stamp : 0;
}

rt::Value get(Handle h, std::string_view name) {
  return get_one(world().at(h), name);
}

rt::Value get(Handle h) {
  const Object& o = world().at(h);
  rt::Value s = rt::Value::structure();
  // Each field goes through get_one, so derived values such as automatic limits appear as a single
  // read would give them. Hidden properties are left out.
  for (const PropDef& p : o.info().props())
    if (!p.hidden) s.set_field(p.name, get_one(o, p.name));
  return s;
}

// Returns the Callback itself, where get() would give only its value form.
Callback get_callback(Handle h, std::string_view name) {
  const Object& o = world().at(h);
  const int i = o.info().index(name);
  if (o.info().def(i).kind != Kind::Callback)
    throw rt::RuntimeError("'" + o.info().def(i).name + "' is not a callback property.");
  return o.callback(i);
}

std::string get_string(Handle h, std::string_view name) {
  return get(h, name).str();
}
// An empty value gives NaN, so callers can test for it instead of catching an error.
double get_double(Handle h, std::string_view name) {
  const rt::Value v = get(h, name);
  return v.isempty() ? kNaN : v.scalar();
}

// --- application data ------------------------------------------------------------------------
void setappdata(Handle h, std::string_view key, rt::Value v) {
  Object& o = world().at(h);
  // Settled before the data is touched, here and in the reads and changes below, so that whatever
  // is held for this key is dealt with first and does not interfere afterwards.
  o.settle_appdata(key);
  o.appdata().set(key, std::move(v));
  detail::notify_appdata(o, key);
}
rt::Value getappdata(Handle h, std::string_view key) {
  const Object& o = world().at(h);
  o.settle_appdata(key);
  const rt::Value* v = o.appdata().find(key);
  return v ? *v : rt::Value();
}
rt::Value getappdata(Handle h) {
  const Object& o = world().at(h);
  o.settle_appdata();
  return o.appdata().as_struct();
}
// Changes the value where it is kept, without taking it out and setting it again. The key must
// exist already; an unknown one raises an error and change is not called.
void changeappdata(Handle h, std::string_view key, const std::function<void(rt::Value&)>& change) {
  Object& o = world().at(h);
  o.settle_appdata(key);
  rt::Value* v = o.appdata().find(key);
  if (!v) throw rt::RuntimeError("Reference to non-existent field '" + std::string(key) + "'.");
  change(*v);
  // The change went through a pointer, unseen by the store, so the key is marked by hand. If
  // change raises an error, neither the mark nor the notice happens.
  o.appdata().touch(key);
  detail::notify_appdata(o, key);
}
std::uint64_t appdatastamp(Handle h, std::string_view key) {
  const Object& o = world().at(h);
  o.settle_appdata(key);
  return o.appdata().stamp(key);
}
void holdappdata(Handle h, std::vector<std::string> keys, std::function<void()> store) {
  world().at(h).hold_appdata(std::move(keys), std::move(store));
}
void releaseappdata(Handle h) {
  // Uses find, so releasing after the object has been deleted does nothing.
  if (Object* o = world().find(h)) o->release_appdata();
}
bool isappdata(Handle h, std::string_view key) {
  const Object* o = world().find(h);
  return o && o->appdata().find(key) != nullptr;
}
void rmappdata(Handle h, std::string_view key) {
  Object& o = world().at(h);
  o.settle_appdata(key);
  if (!o.appdata().remove(key))
    throw rt::RuntimeError("Invalid application data field: '" + std::string(key) + "'.");
  detail::notify_appdata(o, key);
}

// --- current objects -------------------------------------------------------------------------
Handle gcf() {
  // Has a side effect: without a valid current figure one is created. Code that only wants to look
  // should read CurrentFigure, as gco does.
  const rt::Value cf = get(kRoot, "CurrentFigure");
  if (!cf.isempty() && ishandle(cf.scalar())) return cf.scalar();
  return figure();
}

// May create twice: a figure through gcf, and then an axes in it when the figure has no current
// one.
Handle gca() {
  const Handle f = gcf();
  const rt::Value ca = get(f, "CurrentAxes");
  if (!ca.isempty() && ishandle(ca.scalar())) return ca.scalar();
  return axes(f);
}

// Never creates anything. NaN means there is no current figure or no current object in it.
Handle gco() {
  const rt::Value cf = get(kRoot, "CurrentFigure");
  if (cf.isempty() || !ishandle(cf.scalar())) return kNaN;
  const rt::Value co = get(cf.scalar(), "CurrentObject");
  return co.isempty() || !ishandle(co.scalar()) ? kNaN : co.scalar();
}

Handle gcbo() {
  const rt::Value v = get(kRoot, "CallbackObject");
  return v.isempty() || !ishandle(v.scalar()) ? kNaN : v.scalar();
}

Handle gcbf() {
  const Handle o = gcbo();
  // NaN is passed on here, because ancestor_figure looks its argument up as an existing object.
  return std::isnan(o) ? kNaN : ancestor_figure(o);
}

Handle ancestor_figure(Handle h) {
  Object* f = figure_of(&world().at(h));
  return f ? f->handle() : kNaN;
}

// --- tree ------------------------------------------------------------------------------------
std::vector<Handle> findobj(Handle start, const Criteria& criteria) {
  return search({start}, criteria, false);
}

std::vector<Handle> findobj(const std::vector<Handle>& start, const Criteria& criteria) {
  return search(start, criteria, false);
}

std::vector<Handle> findall(Handle start, const Criteria& criteria) {
  return search({start}, criteria, true);
}

// Goes through the property, so only children visible at the moment are listed, in stacking order.
std::vector<Handle> children(Handle h) {
  return handles_of(get(h, "Children"));
}

std::vector<Handle> allchild(Handle h) {
  std::vector<Handle> out;
  for (const Object* c : world().at(h).children()) out.push_back(c->handle());
  return out;
}

Handle newest_child(Handle h) {
  // The list starts with the newest child, unless it was reordered; then this is the one on top.
  // NaN when there is none.
  const auto kids = world().at(h).children();
  return kids.empty() ? std::nan("") : (*kids.begin())->handle();
}

rt::Value guihandles(Handle h) {
  const Handle fig = ancestor_figure(h);
  rt::Value s = rt::Value::structure();
  if (std::isnan(fig)) return s;
  // Tags in the order first met, each found by its characters as kept: a window of a large
  // model holds hundreds of thousands of objects and hundreds of tags.
  std::vector<std::pair<std::string, std::vector<Handle>>> tags;
  std::unordered_map<std::u16string, std::size_t> seen;
  // Uses findall, so hidden objects with a tag are included, and so is the figure itself.
  for (Handle o : findall(fig)) {
    const rt::Value& value = world().at(o).value(prop::Tag);
    if (!value.is_char()) continue;
    const std::u16string& tag = value.chars();
    // The number stored is the place the tag would take in tags, and emplace leaves an existing
    // entry alone. For the tags ok, plot, ok the places are 0, 1 and 0 again, so the third object
    // joins the first under ok.
    auto [it, added] = seen.emplace(tag, tags.size());
    if (added) tags.push_back({rt::utf16_to_utf8(tag), {}});
    tags[it->second].second.push_back(o);
  }
  // Tags that cannot be field names, the empty one among them, are dropped from the result.
  for (const auto& [tag, hs] : tags)
    if (is_field_name(tag)) s.set_field(tag, handles_value(hs));
  return s;
}

// Works in three passes: copy the tree, redirect the handles inside it, then announce. The
// observers therefore never see a copy that still points at the original.
Handle copyobj(Handle h, Handle new_parent) {
  Object& src = world().at(h);
  Object& parent = world().at(new_parent);
  if (!parent_allowed(src.type(), parent.type()))
    throw rt::RuntimeError("A " + src.info().name() + " cannot be a child of a " +
                           parent.info().name() + ".");
  std::vector<std::pair<Handle, Handle>> map;
  Object& copy = copy_tree(src, parent, map);
  // Handles that pointed inside the copied tree (axes Title, labels) point into the copy.
  for (const auto& [old_h, new_h] : map) {
    Object& o = world().at(new_h);
    for (int i = 0; i < static_cast<int>(o.info().props().size()); ++i) {
      // Parent is skipped because the tree links already place the copy, and an unset property
      // holds nothing to redirect.
      if (o.info().def(i).kind != Kind::Handle || i == prop::Parent || !o.is_set(i)) continue;
      const rt::Value& v = o.value(i);
      if (v.numel() != 1) continue;
      // If an axes 5 with Title 6 is copied as 8 with Title 9, the map holds 5 to 8 and 6 to 9,
      // and the copy's Title changes from 6 to 9. A handle that points outside the copied tree
      // matches no pair and stays.
      for (const auto& [from, to] : map)
        if (v.scalar() == from) o.store(i, rt::Value(to));
    }
  }
  for (const auto& [old_h, new_h] : map) notify_created(world().at(new_h));
  return copy.handle();
}

void uistack(Handle h, std::string_view where, int steps) {
  Object& o = world().at(h);
  Object* p = o.parent();
  // The root has no siblings to be ordered among.
  if (!p) return;
  std::vector<Object*> kids = p->children_list();
  const auto pos = static_cast<long>(std::find(kids.begin(), kids.end(), &o) - kids.begin());
  const long last = static_cast<long>(kids.size()) - 1;
  // Place 0 is the top. With A, B, C, D, moving C up by 1 goes from place 2 to 1 and gives A, C,
  // B, D; steps past either end stop at the end.
  long to = pos;
  if (iequals(where, "up"))
    to = std::max(0L, pos - steps);
  else if (iequals(where, "down"))
    to = std::min(last, pos + steps);
  else if (iequals(where, "top"))
    to = 0;
  else if (iequals(where, "bottom"))
    to = last;
  else
    throw rt::RuntimeError("uistack: unknown direction '" + std::string(where) + "'.");
  // The object is taken out before it is put back, so the target is its final place in the list
  // whether it moves up or down.
  kids.erase(kids.begin() + pos);
  kids.insert(kids.begin() + to, &o);
  p->set_children_list(kids);
  // The order belongs to the parent, so the parent is the object reported as changed.
  detail::notify_changed(*p, "Children");
}

rt::Value handles_value(const std::vector<Handle>& hs) {
  // An empty list becomes the empty value, which handles_of turns back into an empty list.
  if (hs.empty()) return rt::Value();
  return rt::Value::column(hs);
}

std::vector<Handle> handles_of(const rt::Value& v) {
  // A value that is not numeric counts as no handles rather than as an error. set_children relies
  // on its own size test to refuse such a value when there are visible children.
  if (v.isempty() || !v.is_numeric()) return {};
  return v.to_doubles();
}

void set_error_sink(std::function<void(const std::string&)> sink) {
  // An empty function brings back the printing to standard error, so report_error always has
  // something to call.
  error_sink() = sink ? std::move(sink) : [](const std::string& m) { std::cerr << m << '\n'; };
}

void report_error(const std::string& message) {
  error_sink()(message);
}

// Empties the callback frames and held events before the objects, so that neither is left over in
// the emptied world.
void reset() {
  detail::frames().clear();
  detail::clear_held_events();
  world().clear();
}

}  // namespace hg
