// The realization: every figure, control, menu and tool bar of the model as a Qt window or
// widget, kept in step with the model through its observer. The kinds of objects are made
// and updated in figurewindow.cpp, controls.cpp and menus.cpp.
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolBar>

#include <filesystem>

#include "platform/graphics/qt/realization.hpp"

namespace hgqt {

namespace {
// The session made last. current_session and set_window_icon read it, and it is null while no
// session is current.
Session* g_session = nullptr;
}  // namespace

// Starts at the object itself and climbs its parents, so an inner widget without the property
// answers for the control or window around it. NaN equals nothing, itself included, so a caller
// tests the result with isnan.
hg::Handle handle_property(const QObject* o) {
  for (; o; o = o->parent()) {
    const QVariant v = o->property(kHandleProperty);
    if (v.isValid()) return v.toDouble();
  }
  return std::nan("");
}

// The model lists the newest child first; the copy is reversed, so children 3, 2, 1 come back as
// 1, 2, 3.
std::vector<hg::Handle> oldest_first(hg::Handle h) {
  std::vector<hg::Handle> kids = hg::allchild(h);
  return {kids.rbegin(), kids.rend()};
}

// The observer is registered before the tree is walked. Figures that already exist are realized at
// the end, once the services their realization may call are in place.
Session::Impl::Impl() {
  hg::add_observer(this);
  hg::set_event_loop(&loop);
  hg::set_text_measure(&measure);
  hg::set_std_dialogs(&dialogs);
  toolkit.frame_of = [this](hg::Handle fig) { return window_frame(fig); };
  hg::set_toolkit(&toolkit);
  // The model's screen is the primary screen. Its resolution stays the model's own: fonts
  // are scaled to it (qfont_of).
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect g = s->geometry();
    guarded([&] {
      // A 1920 x 1080 screen gives 1, 1, 1920, 1080. The observer hears of this change too, but no
      // node exists yet, so no window is touched.
      hg::set(hg::kRoot, "ScreenSize", rt::Value::row({1, 1, double(g.width()), double(g.height())}));
    });
  }
  for (hg::Handle f : hg::allchild(hg::kRoot)) realize_tree(f);
}

// Unregisters first, so that the model no longer calls into this object while its windows go. Only
// figure windows are deleted here; the widgets parented to them go with them.
Session::Impl::~Impl() {
  hg::remove_observer(this);
  hg::set_event_loop(nullptr);
  hg::set_text_measure(nullptr);
  hg::set_std_dialogs(nullptr);
  hg::set_toolkit(nullptr);
  for (auto& [h, n] : nodes)
    if (n.type == hg::Type::Figure && n.widget) delete n.widget.data();
}

// The parent comes before its children, which need its widget or menu to be put in.
void Session::Impl::realize_tree(hg::Handle h) {
  realize(h);
  for (hg::Handle c : oldest_first(h)) realize_tree(c);
}

void Session::Impl::created(hg::Handle h) {
  guarded([&] { realize(h); });
}

void Session::Impl::realize(hg::Handle h) {
  // An object that has its node is left alone, so reaching it both by notification and by a tree
  // walk makes one widget. A type not listed below gets no node here.
  if (nodes.count(h)) return;
  const std::string type = hg::type_of(h);
  if (type == "figure") make_figure(h);
  else if (type == "uicontrol") make_control(h);
  else if (type == "axes") make_axes(h);
  else if (type == "uimenu") make_menu_item(h);
  else if (type == "uicontextmenu") make_context_menu(h);
  else if (type == "uitoolbar") make_toolbar(h);
  else if (type == "uipushtool" || type == "uitoggletool") make_tool(h);
}

FigureWindow* Session::Impl::figure_window(hg::Handle fig) {
  Node* n = node(fig);
  return n && n->type == hg::Type::Figure ? static_cast<FigureWindow*>(n->widget.data()) : nullptr;
}

Canvas* Session::Impl::canvas_of(hg::Handle h) {
  const hg::Handle fig = hg::ancestor_figure(h);
  FigureWindow* w = std::isnan(fig) ? nullptr : figure_window(fig);
  return w ? w->canvas : nullptr;
}

// An object without a node may still be a menu item left to be made, whose submenu has to hear
// that it went.
void Session::Impl::deleted(hg::Handle h) {
  Node* n = node(h);
  if (!n) {
    guarded([&] {
      if (hg::type_of(h) == "uimenu") unmade_item_gone(h);
    });
    return;
  }
  // Copied because the erase destroys the node, while the steps below still need its type and
  // pointers.
  Node gone = *n;
  nodes.erase(h);
  // Deleted later: the object may go inside a callback of its own widget.
  if (gone.widget) gone.widget->hide();
  delete_later(gone.widget);
  delete_later(gone.submenu);
  delete_later(gone.action);
  guarded([&] {
    const rt::Value parent = hg::get(h, "Parent");
    // A NaN parent matches no key in nodes, so the updates below are skipped for an object without
    // a parent.
    const hg::Handle p = parent.isempty() ? std::nan("") : parent.scalar();
    if (gone.type == hg::Type::UIMenu && nodes.count(p)) remove_menu_item(p, gone);
    if ((gone.type == hg::Type::UIPushTool || gone.type == hg::Type::UIToggleTool) && nodes.count(p))
      rebuild_toolbar(p);
    if (gone.type == hg::Type::UIToolbar && nodes.count(p)) update_chrome(p);
  });
  if (gone.type == hg::Type::Figure) check_quit();
}

void Session::Impl::check_quit() {
  if (!quit_when_empty) return;
  // Put off to the event loop and checked again there: a callback that closes the last figure may
  // open another before it returns.
  QTimer::singleShot(0, qApp, [this] {
    if (quit_when_empty && hg::allchild(hg::kRoot).empty()) QCoreApplication::quit();
  });
}

void Session::Impl::changed(hg::Handle h, std::string_view property) {
  Node* n = node(h);
  // Handled before the test for a node, since the root is never realized.
  if (h == hg::kRoot) {
    if (property == "ScreenSize")
      for (auto& [fh, fn] : nodes)
        if (fn.type == hg::Type::Figure) apply_figure_geometry(fh);
    return;
  }
  if (!n) return;
  guarded([&] {
    if (property == "Parent") {
      // Moved to another parent: made anew there.
      deleted(h);
      realize_tree(h);
      // The node n points to was erased by deleted, so the switch below must not be reached.
      return;
    }
    switch (n->type) {
      case hg::Type::Figure: apply_figure(h, property); break;
      case hg::Type::UIControl: apply_control(h, property); break;
      case hg::Type::Axes:
        if (property == "Position" || property == "Units") apply_control_geometry(h);
        break;
      case hg::Type::UIMenu:
      case hg::Type::UIPushTool:
      case hg::Type::UIToggleTool: {
        apply_action(h);
        const hg::Handle parent = hg::get_double(h, "Parent");
        if (property == "Separator" || property == "Visible" || property == "Children") {
          if (n->type == hg::Type::UIMenu) {
            // Both menus are rebuilt: the parent's shows this item and its rule, the item's own
            // holds its children.
            rebuild_menu(parent);
            rebuild_menu(h);
          } else {
            rebuild_toolbar(parent);
          }
        }
        break;
      }
      case hg::Type::UIContextMenu:
        if (property == "Children") rebuild_menu(h);
        if (property == "Visible") show_context_menu(h);
        break;
      case hg::Type::UIToolbar:
        if (property == "Visible") {
          n->widget->setVisible(is_on(h, "Visible"));
          update_chrome(hg::ancestor_figure(h));
        }
        if (property == "Children") rebuild_toolbar(h);
        break;
      default: break;
    }
  });
}

// --- Session -----------------------------------------------------------------------------------

Session::Session() : impl_(std::make_unique<Impl>()) { g_session = this; }

// A newer session stays current when an older one ends: with A made before B, destroying A leaves
// B in place.
Session::~Session() {
  if (g_session == this) g_session = nullptr;
}

QWidget* Session::window(hg::Handle fig) const { return impl_->figure_window(fig); }

// For a figure this is the drawing area; its top-level window comes from window().
QWidget* Session::widget(hg::Handle h) const {
  Impl::Node* n = impl_->node(h);
  if (!n) return nullptr;
  if (n->type == hg::Type::Figure) return n->canvas;
  return n->widget;
}

// Asking for an item left to be made makes it, so this const call can add widgets and nodes.
QAction* Session::action(hg::Handle h) const {
  Impl::Node* n = impl_->realized_item(h);
  return n ? n->action.data() : nullptr;
}

QMenu* Session::menu(hg::Handle h) const {
  Impl::Node* n = impl_->realized_item(h);
  if (!n) return nullptr;
  if (n->type == hg::Type::UIContextMenu) return static_cast<QMenu*>(n->widget.data());
  impl_->fill_menu(h);
  // Looked up again, since filling the menu works on the nodes.
  n = impl_->node(h);
  return n ? n->submenu.data() : nullptr;
}

// Sets the flag alone: the call itself ends nothing, even when no figure is open.
void Session::quit_when_no_figures(bool on) { impl_->quit_when_empty = on; }

Session* current_session() { return g_session; }

bool set_window_icon(hg::Handle fig, const std::string& file) {
  if (!g_session) return false;
  QWidget* w = g_session->window(fig);
  // With an error code, a path that cannot be examined gives false instead of an exception.
  std::error_code ec;
  if (!w || !std::filesystem::is_regular_file(file, ec)) return false;
  const QIcon icon(qstr(file));
  // QIcon reports no error for a file it cannot read. An icon that lists no sizes may still draw,
  // so it is refused only when a 16 x 16 picture comes out null as well; the window then keeps its
  // icon.
  if (icon.availableSizes().isEmpty() && icon.pixmap(16, 16).isNull()) return false;
  w->setWindowIcon(icon);
  return true;
}

}  // namespace hgqt

