// The input API, callback running and the busy rules.
#include "platform/graphics/events.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/internal.hpp"
#include "platform/graphics/picking.hpp"
#include "platform/graphics/viewtransform.hpp"
#include "platform/runtime/errors.hpp"

namespace hg {

namespace detail {

// The callbacks now running, innermost last. Only the last frame decides whether input is held,
// dropped or run.
std::vector<Frame>& frames() {
  static std::vector<Frame> f;
  return f;
}

// Goes up by one when a key event actually runs, so a dropped key never counts and a held one
// counts later. Comparing the number before and after shows a new key even when the same character
// is typed twice.
long& key_serial() {
  static long n = 0;
  return n;
}

// The same count for presses, raised in do_press whether or not a callback is set.
long& press_serial() {
  static long n = 0;
  return n;
}

namespace {

// An event put off until the running callback ends. Its closure carries handles, not object
// references, since the objects may be deleted before it runs; fig and motion serve only to merge
// pointer motion.
struct HeldEvent {
  Handle fig;
  bool motion;
  std::function<void()> run;
};

std::deque<HeldEvent>& held() {
  static std::deque<HeldEvent> h;
  return h;
}

// A waiting innermost callback does not count as busy, even with others beneath it: that is how a
// dialog gets its input while its caller waits.
bool busy() {
  return !frames().empty() && !frames().back().waiting;
}

}  // namespace

void flush_held_events() {
  while (!busy() && !held().empty()) {
    // Taken off the queue before it runs, because its callbacks end in run_callback, which flushes
    // again; left in place, the event would run twice. It runs directly, not through deliver, so
    // the busy and modal rules are not applied a second time.
    HeldEvent e = std::move(held().front());
    held().pop_front();
    e.run();
  }
}

void clear_held_events() {
  held().clear();
}

void run_callback(Object& o, int index) {
  // A copy, so that the callback may replace its own property or delete its object while it runs.
  // The object o is not used after the callback has started.
  const Callback cb = o.callback(index);
  if (cb.empty()) return;
  Object& root = world().root();
  static const int cbo = type_info(Type::Root).index("CallbackObject");
  // Kept for nested callbacks: when a button's callback runs inside a key callback's wait, gcbo
  // must name the key callback's object again afterwards.
  const rt::Value previous = root.value(cbo);
  root.store(cbo, rt::Value(o.handle()));
  frames().push_back({o.handle(), false});
  // Done in a destructor so that the frame and CallbackObject are also put back when WouldBlock
  // passes through.
  struct Restore {
    Object& root;
    rt::Value previous;
    ~Restore() {
      frames().pop_back();
      root.store(cbo, previous);
    }
  };
  {
    Restore restore{root, previous};
    // WouldBlock and WindowClosed have to be caught ahead of std::exception; WindowClosed derives
    // from it and would otherwise be reported as an error.
    try {
      cb.run();
    } catch (const WouldBlock&) {
      throw;  // a scripted test that waits for nothing: the test's failure, not the program's
    } catch (const WindowClosed&) {
      // The user closed the window while the callback waited: it ends, and that is no error.
    } catch (const std::exception& e) {
      report_error(e.what());
    }
  }
  // Outside the block above, so this callback's frame is already gone. If an outer callback is
  // still running and not waiting, busy() stays true and the events remain held for it.
  flush_held_events();
}

}  // namespace detail

namespace {

using detail::store;
using detail::string_of;
using detail::value_of;

// Normal obeys the modal and busy rules, Motion obeys them too but may be merged while held, and
// Always skips both.
enum class Delivery { Normal, Motion, Always };

// Runs an event now, holds it, or drops it, by the busy rules.
void deliver(Handle busy_object, Handle fig, Delivery kind, std::function<void()> run) {
  // Input blocked by a modal figure is dropped for good, not held until the dialog closes.
  if (kind != Delivery::Always && blocked_by_modal(fig)) return;
  auto& frames = detail::frames();
  const Object* window = world().find(fig);
  if (kind != Delivery::Always && !frames.empty() && !frames.back().waiting &&
      !(window && window->input_while_busy)) {
    // If the running callback has deleted its own object there is no Interruptible to read, and
    // the event runs at once.
    const Object* running = world().find(frames.back().object);
    if (running && string_of(*running, "Interruptible") == "off") {
      // The BusyAction asked is that of the event's own object (a control, a menu item or the
      // figure), not of the object whose callback is running.
      const Object* target = world().find(busy_object);
      if (!target || string_of(*target, "BusyAction") == "cancel") return;
      // With a motion to (10,10) held last, a motion to (12,11) takes its place and the queue
      // keeps its length. With motion, release held, a new motion is appended as a third entry.
      auto& h = detail::held();
      // A motion replaces a held motion of the same figure only when nothing came after it:
      // merging across a release would move the pointer ahead of the release.
      if (kind == Delivery::Motion && !h.empty() && h.back().motion && h.back().fig == fig) {
        h.back().run = std::move(run);  // only the latest position counts
        return;
      }
      h.push_back({fig, kind == Delivery::Motion, std::move(run)});
      return;
    }
  }
  // When an interruptible callback is running, the event runs here nested inside it.
  run();
}

// The input functions call this before deliver, so that a handle of the wrong type raises an error
// at the caller and not later inside a held event.
Object& figure_at(Handle fig) {
  Object& f = world().at(fig);
  if (f.type() != Type::Figure) throw rt::RuntimeError("A figure handle is expected.");
  return f;
}

void make_current(Object& fig) {
  store(world().root(), "CurrentFigure", rt::Value(fig.handle()));
}

// The figure's CurrentPoint (in its Units) and the root's PointerLocation.
void set_pointer(Object& fig, double x, double y) {
  const Rect fr = detail::pixel_rect(fig);
  const Rect p = detail::to_units({x, y, 0, 0}, string_of(fig, "Units"), fr[2], fr[3]);
  store(fig, "CurrentPoint", rt::Value::row({p[0], p[1]}));
  Object& root = world().root();
  // Pixels count from 1 in both the figure's position and the point, hence the -1: with the
  // figure's left edge at 101, x = 1 is screen pixel 101, not 102. The result is then converted to
  // the root's own Units.
  const Rect loc =
      detail::to_units({fr[0] + x - 1, fr[1] + y - 1, 0, 0}, string_of(root, "Units"),
                       value_of(root, "ScreenSize")[2], value_of(root, "ScreenSize")[3]);
  store(root, "PointerLocation", rt::Value::row({loc[0], loc[1]}));
}

// Figure pixels of the figure's CurrentPoint.
void pointer_pixels(const Object& fig, double& x, double& y) {
  // Undoes the conversion of set_pointer, using the figure's current Units and size.
  const rt::Value cp = value_of(fig, "CurrentPoint");
  const Rect fr = detail::pixel_rect(fig);
  const Rect p = detail::to_pixels({cp[0], cp[1], 0, 0}, string_of(fig, "Units"), fr[2], fr[3]);
  x = p[0];
  y = p[1];
}

using detail::ViewTransform;

// --- hit testing -------------------------------------------------------------------------
bool inside_rect(const Rect& r, double x, double y) {
  // Both edges count as inside: a box at 10 of width 20 takes x from 10 to 30. Where two boxes
  // touch, the one tested first gets the point.
  return x >= r[0] && x <= r[0] + r[2] && y >= r[1] && y <= r[1] + r[3];
}

bool on(const Object& o, std::string_view name) {
  return string_of(o, name) == "on";
}

// Controls first (they lie over the axes), then each axes' drawing (picking.hpp), then the
// plot box of an axes, then the figure.
Object& hit_test(Object& fig, double px, double py) {
  for (Object* c : fig.children())
    if (c->type() == Type::UIControl && on(*c, "Visible") && on(*c, "HitTest") &&
        inside_rect(detail::pixel_rect(*c), px, py))
      return *c;
  for (Object* c : fig.children()) {
    if (c->type() != Type::Axes) continue;
    // NaN means that nothing drawn was hit. Each axes is finished, drawing and then plot box,
    // before the next one is tried, so the box of an earlier child wins over the drawing of a
    // later one.
    const Handle hit = pick(c->handle(), px, py);
    if (!std::isnan(hit)) return world().at(hit);
    if (inside_rect(detail::pixel_rect(*c), px, py) && on(*c, "Visible") && on(*c, "HitTest"))
      return *c;
  }
  // The figure is the fallback, so a press is never without an object.
  return fig;
}

// Returns o itself when it is an axes, and null when no parent is one.
Object* axes_of(Object* o) {
  while (o && o->type() != Type::Axes) o = o->parent();
  return o;
}

rt::Value modifier_cell(const Modifiers& m) {
  std::vector<rt::Value> names;
  if (m.shift) names.emplace_back("shift");
  if (m.control) names.emplace_back("control");
  if (m.alt) names.emplace_back("alt");
  return rt::Value::cell_row(names);
}

void do_press(Handle fig_h, const PointerEvent& e, Handle forced) {
  // The press may have been held, and the figure deleted in the meantime.
  if (!ishandle(fig_h)) return;
  Object& fig = world().at(fig_h);
  // The figure's and root's state is stored in full before the first callback, since callbacks
  // read it through gco, SelectionType and the like.
  make_current(fig);
  set_pointer(fig, e.x, e.y);
  store(fig, "SelectionType", rt::Value(selection_type(e)));
  store(fig, "CurrentModifier", modifier_cell(e.modifiers));
  // NaN means that no target was given. A given target that no longer exists falls back to hit
  // testing.
  Object* hit = std::isnan(forced) ? nullptr : world().find(forced);
  if (!hit) hit = &hit_test(fig, e.x, e.y);
  store(fig, "CurrentObject", rt::Value(hit->handle()));
  // A press outside any axes leaves CurrentAxes as it was.
  if (Object* ax = axes_of(hit)) store(fig, "CurrentAxes", rt::Value(ax->handle()));
  ++detail::press_serial();
  // An enabled control takes a left or middle press itself (its Callback follows on
  // release); a right press, or any press on an inactive or disabled control, goes to its
  // ButtonDownFcn.
  bool button_down = true, window_down = true;
  if (hit->type() == Type::UIControl) {
    const bool enabled = string_of(*hit, "Enable") == "on";
    // A left press on an enabled push button clears both flags, so no press callback runs. A right
    // press on it, or a left press on a disabled one, sets both.
    button_down = enabled ? e.button == Button::Right : true;
    window_down = button_down;
  }
  // Only the handle is kept across the callbacks: each may delete the object, so it is looked up
  // again before use. The reference fig is not used after WindowButtonDownFcn has run, for the
  // same reason.
  const Handle hit_h = hit->handle();
  if (window_down) detail::run_callback(fig, fig.info().index("WindowButtonDownFcn"));
  if (button_down)
    if (Object* o = world().find(hit_h)) detail::run_callback(*o, prop::ButtonDownFcn);
  // A right press opens the object's context menu: its Callback runs, then it is shown
  // where the pointer is.
  if (e.button != Button::Right) return;
  Object* o = world().find(hit_h);
  const rt::Value cm = o ? o->value(prop::UIContextMenu) : rt::Value();
  // An empty UIContextMenu property has no single element and means no menu.
  Object* menu = cm.numel() == 1 ? world().find(cm.scalar()) : nullptr;
  if (!menu || menu->type() != Type::UIContextMenu) return;
  // Run while the menu is still hidden, so the callback can adapt the items before they show. It
  // may also delete the menu, hence the new lookup.
  detail::run_callback(*menu, menu->info().index("Callback"));
  if ((menu = world().find(cm.scalar()))) {
    // The position is stored in figure pixels, as the event gives it.
    store(*menu, "Position", rt::Value::row({e.x, e.y}));
    store(*menu, "Visible", rt::Value("on"));
  }
}

}  // namespace

KeyEvent key_of_character(int c) {
  KeyEvent e;
  e.character = c;
  switch (c) {
    case 8:
      e.key = "backspace";
      break;
    case 9:
      e.key = "tab";
      break;
    case 13:
      e.key = "return";
      break;
    case 27:
      e.key = "escape";
      break;
    case 28:
      e.key = "leftarrow";
      break;
    case 29:
      e.key = "rightarrow";
      break;
    case 30:
      e.key = "uparrow";
      break;
    case 31:
      e.key = "downarrow";
      break;
    case 32:
      e.key = "space";
      break;
    case 127:
      e.key = "delete";
      break;
    default:
      // A capital gives the lower-case key name plus shift, while character keeps the capital: 'Q'
      // is 81, and 81 - 65 + 97 = 113 is 'q'. Other shifted characters, such as '!', get no shift
      // flag because the character alone does not tell.
      if (c >= 'A' && c <= 'Z') {
        e.key = std::string(1, static_cast<char>(c - 'A' + 'a'));
        e.modifiers.shift = true;
      } else if (c > 32 && c < 127) {
        e.key = std::string(1, static_cast<char>(c));
      } else {
        e.key = rt::utf16_to_utf8(std::u16string(1, static_cast<char16_t>(c)));
      }
  }
  return e;
}

std::string selection_type(const PointerEvent& e) {
  // The order sets the priority: a double click is "open" whatever the button or modifiers, and a
  // left press with both control and shift is "alt". Modifiers matter only with the left button.
  if (e.clicks >= 2) return "open";
  if (e.button == Button::Right || (e.button == Button::Left && e.modifiers.control)) return "alt";
  if (e.button == Button::Middle || (e.button == Button::Left && e.modifiers.shift))
    return "extend";
  return "normal";
}

void press(Handle fig, const PointerEvent& e) {
  // Called for its type check; the closure looks the figure up again when it runs.
  figure_at(fig);
  deliver(fig, fig, Delivery::Normal,
          [fig, e] { do_press(fig, e, std::numeric_limits<double>::quiet_NaN()); });
}

void press_on(Handle target, const PointerEvent& e) {
  const Handle fig = ancestor_figure(target);
  if (std::isnan(fig)) throw rt::RuntimeError("press_on: the object is in no figure.");
  // The modal and busy rules go by the target's figure. The event's x and y are still stored as
  // the pointer position, even if they lie outside the target.
  deliver(fig, fig, Delivery::Normal, [fig, e, target] { do_press(fig, e, target); });
}

void motion(Handle fig, double x, double y) {
  figure_at(fig);
  // The figure does not become current through motion, unlike through a press or a key.
  deliver(fig, fig, Delivery::Motion, [fig, x, y] {
    if (!ishandle(fig)) return;
    Object& f = world().at(fig);
    set_pointer(f, x, y);
    detail::run_callback(f, f.info().index("WindowButtonMotionFcn"));
  });
}

void release(Handle fig, const PointerEvent& e) {
  figure_at(fig);
  deliver(fig, fig, Delivery::Normal, [fig, e] {
    if (!ishandle(fig)) return;
    Object& f = world().at(fig);
    // SelectionType is left alone, so WindowButtonUpFcn still reads the kind of the press that
    // began the drag.
    set_pointer(f, e.x, e.y);
    detail::run_callback(f, f.info().index("WindowButtonUpFcn"));
  });
}

bool is_modifier_key(const std::string& key) {
  return key == "shift" || key == "control" || key == "alt" || key == "altgr" ||
         key == "windows" || key == "capslock";
}

void key(Handle target, const KeyEvent& e) {
  const Handle fig = ancestor_figure(target);
  if (std::isnan(fig)) throw rt::RuntimeError("key: the object is in no figure.");
  deliver(fig, fig, Delivery::Normal, [fig, target, e] {
    if (!ishandle(fig)) return;
    Object& f = world().at(fig);
    make_current(f);
    // A key without a character, such as shift alone, stores an empty string, so the character of
    // the previous key does not linger.
    store(f, "CurrentCharacter",
          e.character
              ? rt::Value::chars({1, 1}, std::u16string(1, static_cast<char16_t>(e.character)))
              : rt::Value::empty_string());
    store(f, "CurrentKey", rt::Value(e.key));
    store(f, "CurrentModifier", modifier_cell(e.modifiers));
    ++detail::key_serial();
    Object* t = world().find(target);
    // At most one callback runs. A control with its own KeyPressFcn gets the key; without one, 'q'
    // in an edit field runs nothing here, while Escape in that field or 'q' on a slider goes to
    // the window. A figure as target, or a control deleted since, also leads to the window's
    // KeyPressFcn.
    if (t && t->type() == Type::UIControl && !t->callback(t->info().index("KeyPressFcn")).empty())
      detail::run_callback(*t, t->info().index("KeyPressFcn"));
    else if (!t || t->type() != Type::UIControl || !control_uses_key(target, e))
      detail::run_callback(f, f.info().index("KeyPressFcn"));
  });
}

namespace {

// `selection` is the SelectionType of the use: the kind of the press that made it, which the
// press itself stored already, or "normal" for a use without a press (keys).
void activate_control(Handle control, std::function<void(Object&)> change, std::string selection) {
  const Handle fig = ancestor_figure(control);
  if (std::isnan(fig)) throw rt::RuntimeError("The control is in no figure.");
  // The control is the busy object, so its own BusyAction decides between hold and drop, while the
  // figure decides about modal blocking.
  deliver(control, fig, Delivery::Normal, [control, fig, change, selection] {
    Object* c = world().find(control);
    // Enable is read when the event runs, not when it came: a control disabled by the callback
    // that held the event up does nothing.
    if (!c || string_of(*c, "Enable") != "on") return;
    // Static texts and frames take no action of their own.
    const std::string style = string_of(*c, "Style");
    if (style == "text" || style == "frame") return;
    Object& f = world().at(fig);
    make_current(f);
    // CurrentObject and SelectionType are stored, then the value is changed, and Callback comes
    // last, so that it sees the new state through gco() and the control.
    store(f, "CurrentObject", rt::Value(control));
    store(f, "SelectionType", rt::Value(selection));
    if (change) change(*c);
    // Looked up again in case the control went away while its value was changed.
    if ((c = world().find(control))) detail::run_callback(*c, c->info().index("Callback"));
  });
}

}  // namespace

void activate(Handle control) {
  Object& c = world().at(control);
  if (c.type() != Type::UIControl) throw rt::RuntimeError("activate: a uicontrol is expected.");
  activate_control(
      control,
      [](Object& o) {
        const std::string style = string_of(o, "Style");
        if (style == "togglebutton" || style == "radiobutton" || style == "checkbox") {
          const double max = value_of(o, "Max").scalar(), min = value_of(o, "Min").scalar();
          const rt::Value v = value_of(o, "Value");
          // With Min 0 and Max 1, a value of 1 becomes 0, and 0, an empty value or anything else
          // becomes 1. Styles not listed here, such as a push button, run Callback with Value
          // unchanged.
          store(o, "Value", rt::Value(!v.isempty() && v.scalar() == max ? min : max));
        }
      },
      "normal");
}

void activate_with_text(Handle edit, std::string_view text) {
  world().at(edit);
  // Copied, because a held event can outlive the caller's text.
  const std::string t(text);
  activate_control(
      edit, [t](Object& o) { store(o, "String", rt::Value(t)); }, "normal");
}

void activate_with_values(Handle list, const std::vector<double>& items,
                          const PointerEvent& press) {
  world().at(list);
  const rt::Value v = items.empty() ? rt::Value() : rt::Value::row(items);
  // Stores the kind of the press again just before Callback, since other input may have changed it
  // while this event was held.
  activate_control(
      list, [v](Object& o) { store(o, "Value", v); }, selection_type(press));
}

void activate_with_value(Handle control, double value, const PointerEvent& press) {
  world().at(control);
  activate_control(
      control,
      [value](Object& o) {
        // A slider moves between its ends only: a dragged position read back as a value
        // (Min + t × range) can miss an end by a rounding, which its user must not store.
        double v = value;
        if (string_of(o, "Style") == "slider") {
          const double min = value_of(o, "Min").scalar(), max = value_of(o, "Max").scalar();
          // The test also protects std::clamp, which is undefined when the lower bound exceeds the
          // upper. With Min 0 and Max 1, a value of 1.0000000000000002 becomes exactly 1; with
          // equal ends the value is kept as given.
          if (max > min) v = std::clamp(v, min, max);
        }
        store(o, "Value", rt::Value(v));
      },
      selection_type(press));
}

void choose(Handle item) {
  Object& o = world().at(item);
  const Handle fig = ancestor_figure(item);
  // The item itself is the busy object, so its BusyAction counts. The inner o is a fresh lookup
  // made when the event runs.
  deliver(item, fig, Delivery::Normal, [item] {
    Object* o = world().find(item);
    if (!o || string_of(*o, "Enable") != "on") return;
    if (Object* f = figure_of(o)) make_current(*f);
    switch (o->type()) {
      case Type::UIMenu:
        // Choosing an item of a context menu closes the menu.
        for (Object* m = o->parent(); m; m = m->parent())
          if (m->type() == Type::UIContextMenu) store(*m, "Visible", rt::Value("off"));
        detail::run_callback(*o, o->info().index("Callback"));
        break;
      case Type::UIToggleTool: {
        // State is flipped first, so both callbacks read the new one: from "off", State becomes
        // "on", then OnCallback runs, then ClickedCallback if the tool still exists.
        const bool now_on = string_of(*o, "State") != "on";
        store(*o, "State", rt::Value(now_on ? "on" : "off"));
        detail::run_callback(*o, o->info().index(now_on ? "OnCallback" : "OffCallback"));
        if ((o = world().find(item))) detail::run_callback(*o, o->info().index("ClickedCallback"));
        break;
      }
      default:
        detail::run_callback(*o, o->info().index("ClickedCallback"));
    }
  });
  (void)o;
}

bool control_uses_key(Handle control, const KeyEvent& e) {
  const Object* c = world().find(control);
  if (!c || c->type() != Type::UIControl) return false;
  const std::string style = string_of(*c, "Style");
  const std::string& k = e.key;
  // Escape is the window's in a field too: it cancels a dialog wherever its focus is.
  if (style == "edit") return k != "escape";
  const bool moves = k == "leftarrow" || k == "rightarrow" || k == "uparrow" || k == "downarrow" ||
                     k == "pageup" || k == "pagedown" || k == "home" || k == "end";
  if (style == "slider") return moves;
  if (style == "listbox" || style == "popupmenu") return moves || k == "space";
  if (style == "pushbutton" || style == "togglebutton" || style == "radiobutton" ||
      style == "checkbox")
    return k == "space";
  // Any other style leaves the key to the window's KeyPressFcn.
  return false;
}

Handle modal_in_front() {
  for (const Object* f : world().root().children())
    if (f->type() == Type::Figure && string_of(*f, "Visible") == "on" &&
        string_of(*f, "WindowStyle") == "modal")
      return f->handle();
  // The root handle stands for "none": it can never be the handle of a figure.
  return kRoot;
}

Handle opening_modal() {
  const Handle modal = modal_in_front();
  if (modal == kRoot) return kRoot;
  const Handle caller = gcbf();
  // The link leads straight to the dialog, never to a window between. A curve window opened from
  // dialog D stores D; when its callback opens an editor, the caller's link equals D, so the
  // editor stores D as well.
  return caller == modal || opened_from_modal(caller) == modal ? modal : kRoot;
}

Handle opened_from_modal(Handle fig) {
  const Object* f = world().find(fig);
  return f && f->type() == Type::Figure ? f->opened_from_modal : kRoot;
}

bool blocked_by_modal(Handle fig) {
  const Handle modal = modal_in_front();
  // With dialog D in front, input passes for D and for figures linked to D. If a second modal
  // figure E then comes to the front, figures linked to D are blocked, and so is D unless it was
  // opened from E.
  return modal != kRoot && modal != fig && opened_from_modal(fig) != modal;
}

void request_close(Handle fig) {
  figure_at(fig);
  // Checked here because Delivery::Always skips the check in deliver. Past it, the request runs at
  // once even during a callback that is not interruptible.
  if (blocked_by_modal(fig)) return;
  deliver(fig, fig, Delivery::Always, [fig] {
    if (Object* f = world().find(fig)) {
      make_current(*f);
      // Nothing is deleted here: whether the figure goes is up to its CloseRequestFcn.
      detail::run_callback(*f, f->info().index("CloseRequestFcn"));
    }
  });
}

void resize(Handle fig, double width, double height) {
  figure_at(fig);
  // Keeps the lower-left corner where it is and changes only the size.
  const Rect r = pixel_position(fig);
  resize(fig, Rect{r[0], r[1], width, height});
}

void resize(Handle fig, const std::array<double, 4>& area) {
  figure_at(fig);
  deliver(fig, fig, Delivery::Always, [fig, area] {
    if (!ishandle(fig)) return;
    // The new area is stored before ResizeFcn, which lays out its content by reading it.
    set_pixel_position(fig, area);
    Object& f = world().at(fig);
    detail::run_callback(f, f.info().index("ResizeFcn"));
  });
}

void run_callback(Handle h, std::string_view prop) {
  Object& o = world().at(h);
  const int i = o.info().index(prop);
  // Without this check the name of an ordinary property would be used as a callback index.
  if (o.info().def(i).kind != Kind::Callback)
    throw rt::RuntimeError("'" + o.info().def(i).name + "' is not a callback property.");
  detail::run_callback(o, i);
}

void take_input_while_busy(Handle fig) {
  figure_at(fig).input_while_busy = true;
}

bool callback_running() {
  return detail::busy();
}

rt::Value pick_line(Handle ax_h, double fx, double fy) {
  double front[3], back[3];
  ViewTransform(world().at(ax_h)).pick(fx, fy, front, back);
  // The values are listed column by column: x of front and back, then y, then z. Row 1 is thus the
  // front point and row 2 the back point.
  return rt::Value::matrix(2, 3, {front[0], back[0], front[1], back[1], front[2], back[2]});
}

Rect data_to_pixels(Handle ax, double x, double y, double z) {
  double px = 0, py = 0;
  ViewTransform(world().at(ax)).to_pixels(x, y, z, px, py);
  // Only the first two entries carry the point; the size entries stay 0.
  return {px, py, 0, 0};
}

namespace detail {
rt::Value axes_current_point(const Object& ax) {
  const Object* fig = figure_of(const_cast<Object*>(&ax));
  // An axes in no figure has no pointer, so the result is zeros of the usual 2x3 shape.
  if (!fig) return rt::Value::zeros({2, 3});
  double x = 0, y = 0;
  // Computed from the figure's stored CurrentPoint on each call, so it follows the last press,
  // motion or release without being stored in the axes.
  pointer_pixels(*fig, x, y);
  return pick_line(ax.handle(), x, y);
}
}  // namespace detail

}  // namespace hg
