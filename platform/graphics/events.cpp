// The input API, callback running and the busy rules.
#include "platform/graphics/events.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/internal.hpp"
#include "platform/graphics/viewtransform.hpp"
#include "platform/runtime/errors.hpp"

namespace hg {

namespace detail {

std::vector<Frame>& frames() {
  static std::vector<Frame> f;
  return f;
}

long& key_serial() {
  static long n = 0;
  return n;
}

long& press_serial() {
  static long n = 0;
  return n;
}

namespace {

struct HeldEvent {
  Handle fig;
  bool motion;
  std::function<void()> run;
};

std::deque<HeldEvent>& held() {
  static std::deque<HeldEvent> h;
  return h;
}

bool busy() {
  return !frames().empty() && !frames().back().waiting;
}

}  // namespace

void flush_held_events() {
  while (!busy() && !held().empty()) {
    HeldEvent e = std::move(held().front());
    held().pop_front();
    e.run();
  }
}

void clear_held_events() {
  held().clear();
}

void run_callback(Object& o, int index) {
  const Callback cb = o.callback(index);
  if (cb.empty()) return;
  Object& root = world().root();
  static const int cbo = type_info(Type::Root).index("CallbackObject");
  const rt::Value previous = root.value(cbo);
  root.store(cbo, rt::Value(o.handle()));
  frames().push_back({o.handle(), false});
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
    try {
      cb.run();
    } catch (const WouldBlock&) {
      throw;  // a scripted test that waits for nothing: the test's failure, not the program's
    } catch (const std::exception& e) {
      report_error(e.what());
    }
  }
  flush_held_events();
}

}  // namespace detail

namespace {

using detail::store;
using detail::string_of;
using detail::value_of;

enum class Delivery { Normal, Motion, Always };

// Runs an event now, holds it, or drops it, by the busy rules.
void deliver(Handle busy_object, Handle fig, Delivery kind, std::function<void()> run) {
  if (kind != Delivery::Always && blocked_by_modal(fig)) return;
  auto& frames = detail::frames();
  if (kind != Delivery::Always && !frames.empty() && !frames.back().waiting) {
    const Object* running = world().find(frames.back().object);
    if (running && string_of(*running, "Interruptible") == "off") {
      const Object* target = world().find(busy_object);
      if (!target || string_of(*target, "BusyAction") == "cancel") return;
      auto& h = detail::held();
      if (kind == Delivery::Motion) {
        auto it = std::find_if(h.begin(), h.end(), [&](const detail::HeldEvent& e) {
          return e.motion && e.fig == fig;
        });
        if (it != h.end()) {
          it->run = std::move(run);  // only the latest position counts
          return;
        }
      }
      h.push_back({fig, kind == Delivery::Motion, std::move(run)});
      return;
    }
  }
  run();
}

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
  const Rect loc =
      detail::to_units({fr[0] + x - 1, fr[1] + y - 1, 0, 0}, string_of(root, "Units"),
                       value_of(root, "ScreenSize")[2], value_of(root, "ScreenSize")[3]);
  store(root, "PointerLocation", rt::Value::row({loc[0], loc[1]}));
}

// Figure pixels of the figure's CurrentPoint.
void pointer_pixels(const Object& fig, double& x, double& y) {
  const rt::Value cp = value_of(fig, "CurrentPoint");
  const Rect fr = detail::pixel_rect(fig);
  const Rect p = detail::to_pixels({cp[0], cp[1], 0, 0}, string_of(fig, "Units"), fr[2], fr[3]);
  x = p[0];
  y = p[1];
}

using detail::ViewTransform;

// --- hit testing -------------------------------------------------------------------------
constexpr double kTolerance = 3.0;  // pixels
constexpr double kMinusInf = -std::numeric_limits<double>::infinity();

bool inside_rect(const Rect& r, double x, double y) {
  return x >= r[0] && x <= r[0] + r[2] && y >= r[1] && y <= r[1] + r[3];
}

double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

bool inside_polygon(const std::vector<double>& xs, const std::vector<double>& ys, double x,
                    double y) {
  bool in = false;
  const std::size_t n = xs.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    if (((ys[i] > y) != (ys[j] > y)) && x < (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]) + xs[i])
      in = !in;
  }
  return in;
}

double max_finite(const rt::Value& v, double fallback) {
  double m = kMinusInf;
  for (double d : v.to_doubles())
    if (std::isfinite(d)) m = std::max(m, d);
  return m == kMinusInf ? fallback : m;
}

// Height of the hit, -inf when missed: the highest object wins, which is the nearest one in
// a plan view (in 3-D views an approximation of the nearest).
double hit_line(const Object& o, const ViewTransform& v, double px, double py) {
  const std::vector<double> xs = value_of(o, "XData").to_doubles(),
                            ys = value_of(o, "YData").to_doubles(),
                            zs = value_of(o, "ZData").to_doubles();
  const std::size_t n = std::min(xs.size(), ys.size());
  const bool has_z = zs.size() == xs.size();
  const bool segments = string_of(o, "LineStyle") != "none";
  const bool markers = string_of(o, "Marker") != "none";
  double lx = 0, ly = 0;
  bool have_last = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
      have_last = false;
      continue;
    }
    double qx, qy;
    v.to_pixels(xs[i], ys[i], has_z && std::isfinite(zs[i]) ? zs[i] : 0, qx, qy);
    if (markers && std::hypot(qx - px, qy - py) <= kTolerance)
      return max_finite(value_of(o, "ZData"), 0);
    if (segments && have_last && segment_distance(px, py, lx, ly, qx, qy) <= kTolerance)
      return max_finite(value_of(o, "ZData"), 0);
    if (segments && !have_last && n == 1 && std::hypot(qx - px, qy - py) <= kTolerance)
      return max_finite(value_of(o, "ZData"), 0);
    lx = qx, ly = qy, have_last = true;
  }
  return kMinusInf;
}

double hit_patch(const Object& o, const ViewTransform& v, double px, double py) {
  rt::Value verts = value_of(o, "Vertices"), faces = value_of(o, "Faces");
  const bool fill = !(value_of(o, "FaceColor").is_char() && string_of(o, "FaceColor") == "none");
  const bool edges = !(value_of(o, "EdgeColor").is_char() && string_of(o, "EdgeColor") == "none");
  double best = kMinusInf;
  auto try_face = [&](const std::vector<double>& fx, const std::vector<double>& fy,
                      const std::vector<double>& fz) {
    std::vector<double> qx, qy;
    for (std::size_t i = 0; i < fx.size(); ++i) {
      if (!std::isfinite(fx[i]) || !std::isfinite(fy[i])) continue;
      double a, b;
      v.to_pixels(fx[i], fy[i], std::isfinite(fz[i]) ? fz[i] : 0, a, b);
      qx.push_back(a);
      qy.push_back(b);
    }
    if (qx.empty()) return;
    bool hit = fill && qx.size() >= 3 && inside_polygon(qx, qy, px, py);
    for (std::size_t i = 0; !hit && edges && i < qx.size(); ++i) {
      const std::size_t j = (i + 1) % qx.size();
      hit = segment_distance(px, py, qx[i], qy[i], qx[j], qy[j]) <= kTolerance;
    }
    if (hit) {
      double z = kMinusInf;
      for (double d : fz)
        if (std::isfinite(d)) z = std::max(z, d);
      best = std::max(best, z == kMinusInf ? 0.0 : z);
    }
  };
  if (!verts.isempty() && !faces.isempty()) {
    const std::size_t nv = verts.rows(), nf = faces.rows(), m = faces.cols();
    const bool has_z = verts.cols() >= 3;
    for (std::size_t f = 0; f < nf; ++f) {
      std::vector<double> fx, fy, fz;
      for (std::size_t k = 0; k < m; ++k) {
        const double idx = faces.at(f, k);
        if (!std::isfinite(idx) || idx < 1 || idx > static_cast<double>(nv)) continue;
        const auto r = static_cast<std::size_t>(idx) - 1;
        fx.push_back(verts.at(r, 0));
        fy.push_back(verts.at(r, 1));
        fz.push_back(has_z ? verts.at(r, 2) : 0.0);
      }
      try_face(fx, fy, fz);
    }
    return best;
  }
  const rt::Value X = value_of(o, "XData"), Y = value_of(o, "YData"), Z = value_of(o, "ZData");
  if (X.isempty() || X.numel() != Y.numel()) return kMinusInf;
  const std::size_t rows = X.rows(), cols = X.cols();
  for (std::size_t c = 0; c < cols; ++c) {
    std::vector<double> fx, fy, fz;
    for (std::size_t r = 0; r < rows; ++r) {
      fx.push_back(X.at(r, c));
      fy.push_back(Y.at(r, c));
      fz.push_back(Z.numel() == X.numel() ? Z.at(r, c) : 0.0);
    }
    try_face(fx, fy, fz);
  }
  return best;
}

double hit_box(const rt::Value& X, const rt::Value& Y, const rt::Value& Z, const ViewTransform& v,
               double px, double py, double pad_x = 0, double pad_y = 0) {
  double xmin = std::numeric_limits<double>::infinity(), xmax = kMinusInf;
  double ymin = xmin, ymax = kMinusInf;
  for (double d : X.to_doubles())
    if (std::isfinite(d)) xmin = std::min(xmin, d), xmax = std::max(xmax, d);
  for (double d : Y.to_doubles())
    if (std::isfinite(d)) ymin = std::min(ymin, d), ymax = std::max(ymax, d);
  if (xmax < xmin || ymax < ymin) return kMinusInf;
  double zmin = std::numeric_limits<double>::infinity(), zmax = kMinusInf;
  for (double d : Z.to_doubles())
    if (std::isfinite(d)) zmin = std::min(zmin, d), zmax = std::max(zmax, d);
  if (zmax < zmin) zmin = zmax = 0;
  // The box's corners on the screen, and the pixel box around them.
  double lo_x = std::numeric_limits<double>::infinity(), hi_x = kMinusInf, lo_y = lo_x,
         hi_y = kMinusInf;
  for (double cx : {xmin - pad_x, xmax + pad_x})
    for (double cy : {ymin - pad_y, ymax + pad_y})
      for (double cz : {zmin, zmax}) {
        double qx, qy;
        v.to_pixels(cx, cy, cz, qx, qy);
        lo_x = std::min(lo_x, qx), hi_x = std::max(hi_x, qx);
        lo_y = std::min(lo_y, qy), hi_y = std::max(hi_y, qy);
      }
  if (px < lo_x || px > hi_x || py < lo_y || py > hi_y) return kMinusInf;
  return max_finite(Z, 0);
}

double hit_child(const Object& o, const ViewTransform& v, double px, double py) {
  switch (o.type()) {
    case Type::Line:
      return hit_line(o, v, px, py);
    case Type::Patch:
      return hit_patch(o, v, px, py);
    case Type::Surface:
      return hit_box(value_of(o, "XData"), value_of(o, "YData"), value_of(o, "ZData"), v, px, py);
    case Type::Image: {
      const rt::Value c = value_of(o, "CData");
      const rt::Value X = value_of(o, "XData"), Y = value_of(o, "YData");
      // Pixel centres at XData/YData ends: the picture reaches half a cell beyond.
      const double cols = c.isempty() ? 1 : static_cast<double>(c.dims()[1]);
      const double rows = c.isempty() ? 1 : static_cast<double>(c.dims()[0]);
      const double hx = cols > 1 ? std::abs(X[X.numel() - 1] - X[0]) / (cols - 1) / 2 : 0.5;
      const double hy = rows > 1 ? std::abs(Y[Y.numel() - 1] - Y[0]) / (rows - 1) / 2 : 0.5;
      return hit_box(X, Y, rt::Value(0.0), v, px, py, hx, hy);
    }
    case Type::Text: {
      const rt::Value e = detail::extent(o);
      if (string_of(o, "Units") != "data") return kMinusInf;
      const rt::Value pos = value_of(o, "Position");
      return hit_box(rt::Value::row({e[0], e[0] + e[2]}), rt::Value::row({e[1], e[1] + e[3]}),
                     rt::Value(pos.numel() > 2 ? pos[2] : 0.0), v, px, py);
    }
    default:
      return kMinusInf;
  }
}

bool on(const Object& o, std::string_view name) {
  return string_of(o, name) == "on";
}

Object* hit_in_axes(Object& ax, double px, double py) {
  const ViewTransform v(ax);
  if (!v.valid()) return nullptr;
  Object* best = nullptr;
  double best_z = kMinusInf;
  for (Object* c : ax.children()) {
    if (!on(*c, "Visible") || !on(*c, "HitTest")) continue;
    const double z = hit_child(*c, v, px, py);
    if (z > best_z) best = c, best_z = z;  // ties keep the newest
  }
  return best;
}

Object& hit_test(Object& fig, double px, double py) {
  for (Object* c : fig.children())
    if (c->type() == Type::UIControl && on(*c, "Visible") && on(*c, "HitTest") &&
        inside_rect(detail::pixel_rect(*c), px, py))
      return *c;
  for (Object* c : fig.children()) {
    if (c->type() != Type::Axes || !inside_rect(detail::pixel_rect(*c), px, py)) continue;
    if (Object* hit = hit_in_axes(*c, px, py)) return *hit;
    if (on(*c, "Visible") && on(*c, "HitTest")) return *c;
  }
  return fig;
}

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
  if (!ishandle(fig_h)) return;
  Object& fig = world().at(fig_h);
  make_current(fig);
  set_pointer(fig, e.x, e.y);
  store(fig, "SelectionType", rt::Value(selection_type(e)));
  store(fig, "CurrentModifier", modifier_cell(e.modifiers));
  Object* hit = std::isnan(forced) ? nullptr : world().find(forced);
  if (!hit) hit = &hit_test(fig, e.x, e.y);
  store(fig, "CurrentObject", rt::Value(hit->handle()));
  if (Object* ax = axes_of(hit)) store(fig, "CurrentAxes", rt::Value(ax->handle()));
  ++detail::press_serial();
  // An enabled control takes a left or middle press itself (its Callback follows on
  // release); a right press, or any press on an inactive or disabled control, goes to its
  // ButtonDownFcn.
  bool button_down = true, window_down = true;
  if (hit->type() == Type::UIControl) {
    const bool enabled = string_of(*hit, "Enable") == "on";
    button_down = enabled ? e.button == Button::Right : e.button == Button::Left;
    window_down = button_down;
  }
  const Handle hit_h = hit->handle();
  if (window_down) detail::run_callback(fig, fig.info().index("WindowButtonDownFcn"));
  if (button_down)
    if (Object* o = world().find(hit_h)) detail::run_callback(*o, prop::ButtonDownFcn);
  // A right press opens the object's context menu: its Callback runs, then it is shown
  // where the pointer is.
  if (e.button != Button::Right) return;
  Object* o = world().find(hit_h);
  const rt::Value cm = o ? o->value(prop::UIContextMenu) : rt::Value();
  Object* menu = cm.numel() == 1 ? world().find(cm.scalar()) : nullptr;
  if (!menu || menu->type() != Type::UIContextMenu) return;
  detail::run_callback(*menu, menu->info().index("Callback"));
  if ((menu = world().find(cm.scalar()))) {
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
  if (e.clicks >= 2) return "open";
  if (e.button == Button::Right || (e.button == Button::Left && e.modifiers.control)) return "alt";
  if (e.button == Button::Middle || (e.button == Button::Left && e.modifiers.shift))
    return "extend";
  return "normal";
}

void press(Handle fig, const PointerEvent& e) {
  figure_at(fig);
  deliver(fig, fig, Delivery::Normal,
          [fig, e] { do_press(fig, e, std::numeric_limits<double>::quiet_NaN()); });
}

void press_on(Handle target, const PointerEvent& e) {
  const Handle fig = ancestor_figure(target);
  if (std::isnan(fig)) throw rt::RuntimeError("press_on: the object is in no figure.");
  deliver(fig, fig, Delivery::Normal, [fig, e, target] { do_press(fig, e, target); });
}

void motion(Handle fig, double x, double y) {
  figure_at(fig);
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
    set_pointer(f, e.x, e.y);
    detail::run_callback(f, f.info().index("WindowButtonUpFcn"));
  });
}

void key(Handle target, const KeyEvent& e) {
  const Handle fig = ancestor_figure(target);
  if (std::isnan(fig)) throw rt::RuntimeError("key: the object is in no figure.");
  deliver(fig, fig, Delivery::Normal, [fig, target, e] {
    if (!ishandle(fig)) return;
    Object& f = world().at(fig);
    make_current(f);
    store(f, "CurrentCharacter",
          e.character
              ? rt::Value::chars({1, 1}, std::u16string(1, static_cast<char16_t>(e.character)))
              : rt::Value::empty_string());
    store(f, "CurrentKey", rt::Value(e.key));
    store(f, "CurrentModifier", modifier_cell(e.modifiers));
    ++detail::key_serial();
    Object* t = world().find(target);
    if (t && t->type() == Type::UIControl && !t->callback(t->info().index("KeyPressFcn")).empty())
      detail::run_callback(*t, t->info().index("KeyPressFcn"));
    else if (!t || t->type() != Type::UIControl || !control_uses_key(target, e))
      detail::run_callback(f, f.info().index("KeyPressFcn"));
  });
}

namespace {

void activate_control(Handle control, std::function<void(Object&)> change, int clicks) {
  const Handle fig = ancestor_figure(control);
  if (std::isnan(fig)) throw rt::RuntimeError("The control is in no figure.");
  deliver(control, fig, Delivery::Normal, [control, fig, change, clicks] {
    Object* c = world().find(control);
    if (!c || string_of(*c, "Enable") != "on") return;
    // Static texts and frames take no action of their own.
    const std::string style = string_of(*c, "Style");
    if (style == "text" || style == "frame") return;
    Object& f = world().at(fig);
    make_current(f);
    store(f, "CurrentObject", rt::Value(control));
    store(f, "SelectionType", rt::Value(clicks >= 2 ? "open" : "normal"));
    if (change) change(*c);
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
          store(o, "Value", rt::Value(!v.isempty() && v.scalar() == max ? min : max));
        }
      },
      1);
}

void activate_with_text(Handle edit, std::string_view text) {
  world().at(edit);
  const std::string t(text);
  activate_control(
      edit, [t](Object& o) { store(o, "String", rt::Value(t)); }, 1);
}

void activate_with_values(Handle list, const std::vector<double>& items, int clicks) {
  world().at(list);
  const rt::Value v = items.empty() ? rt::Value() : rt::Value::row(items);
  activate_control(
      list, [v](Object& o) { store(o, "Value", v); }, clicks);
}

void activate_with_value(Handle control, double value, int clicks) {
  world().at(control);
  activate_control(
      control, [value](Object& o) { store(o, "Value", rt::Value(value)); }, clicks);
}

void choose(Handle item) {
  Object& o = world().at(item);
  const Handle fig = ancestor_figure(item);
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
  if (style == "edit") return true;
  const std::string& k = e.key;
  const bool moves = k == "leftarrow" || k == "rightarrow" || k == "uparrow" || k == "downarrow" ||
                     k == "pageup" || k == "pagedown" || k == "home" || k == "end";
  if (style == "slider") return moves;
  if (style == "listbox" || style == "popupmenu") return moves || k == "space";
  if (style == "pushbutton" || style == "togglebutton" || style == "radiobutton" ||
      style == "checkbox")
    return k == "space";
  return false;
}

bool blocked_by_modal(Handle fig) {
  for (const Object* f : world().root().children())
    if (f->type() == Type::Figure && string_of(*f, "Visible") == "on" &&
        string_of(*f, "WindowStyle") == "modal")
      return f->handle() != fig;
  return false;
}

void request_close(Handle fig) {
  figure_at(fig);
  if (blocked_by_modal(fig)) return;
  deliver(fig, fig, Delivery::Always, [fig] {
    if (Object* f = world().find(fig)) {
      make_current(*f);
      detail::run_callback(*f, f->info().index("CloseRequestFcn"));
    }
  });
}

void resize(Handle fig, double width, double height) {
  figure_at(fig);
  deliver(fig, fig, Delivery::Always, [fig, width, height] {
    if (!ishandle(fig)) return;
    Rect r = pixel_position(fig);
    r[2] = width;
    r[3] = height;
    set_pixel_position(fig, r);
    Object& f = world().at(fig);
    detail::run_callback(f, f.info().index("ResizeFcn"));
  });
}

void run_callback(Handle h, std::string_view prop) {
  Object& o = world().at(h);
  const int i = o.info().index(prop);
  if (o.info().def(i).kind != Kind::Callback)
    throw rt::RuntimeError("'" + o.info().def(i).name + "' is not a callback property.");
  detail::run_callback(o, i);
}

bool callback_running() {
  return detail::busy();
}

rt::Value pick_line(Handle ax_h, double fx, double fy) {
  double front[3], back[3];
  ViewTransform(world().at(ax_h)).pick(fx, fy, front, back);
  return rt::Value::matrix(2, 3, {front[0], back[0], front[1], back[1], front[2], back[2]});
}

Rect data_to_pixels(Handle ax, double x, double y, double z) {
  double px = 0, py = 0;
  ViewTransform(world().at(ax)).to_pixels(x, y, z, px, py);
  return {px, py, 0, 0};
}

namespace detail {
rt::Value axes_current_point(const Object& ax) {
  const Object* fig = figure_of(const_cast<Object*>(&ax));
  if (!fig) return rt::Value::zeros({2, 3});
  double x = 0, y = 0;
  pointer_pixels(*fig, x, y);
  return pick_line(ax.handle(), x, y);
}
}  // namespace detail

}  // namespace hg
