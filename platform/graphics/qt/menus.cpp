// Menus, context menus and tool bars: uimenu items as actions of the menu bar or of their
// parent's menu, tools as actions of a tool bar.
#include <QtCore/QMetaObject>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

#include "platform/graphics/qt/realization.hpp"

namespace hgqt {

namespace {

bool is_menu_item(hg::Handle h) {
  return hg::type_of(h) == "uimenu";
}

bool has_menu_items(hg::Handle h) {
  for (hg::Handle c : hg::allchild(h))
    if (is_menu_item(c)) return true;
  return false;
}

}  // namespace

void Session::Impl::make_menu_item(hg::Handle h) {
  const hg::Handle parent = hg::get_double(h, "Parent");
  const hg::Handle fig = hg::ancestor_figure(h);
  FigureWindow* win = std::isnan(fig) ? nullptr : figure_window(fig);
  if (!win) return;
  Node* pn = node(parent);
  if (pn && pn->type == hg::Type::UIMenu && pn->in_context && (pn->lazy || !pn->submenu)) {
    // Made when its menu is about to show; the menu is there now, for its arrow.
    if (!pn->submenu) {
      menu_target(parent, false);
      node(parent)->lazy = true;
    }
    return;
  }
  if (!pn && hg::type_of(parent) == "uimenu") return;  // made with its parent's menu
  // The item belongs to the menu that shows it (the window's for the menu bar): a window
  // with thousands of items in its menus would otherwise take time in the square of their
  // number to let them go.
  QWidget* menu = pn && pn->type != hg::Type::Figure ? menu_target(parent, false) : nullptr;
  make_menu_action(h, menu, win);
  // A new item is usually the newest child, the last of its menu: it is added alone, so
  // that filling a menu costs time in proportion to its items.
  pn = node(parent);  // the map may have grown
  if (pn && hg::newest_child(parent) == h) {
    if (QWidget* target = menu_target(parent, false)) add_menu_item(target, h);
    if (pn->type == hg::Type::Figure) update_chrome(parent);
  } else {
    rebuild_menu(parent);
  }
}

Session::Impl::Node& Session::Impl::make_menu_action(hg::Handle h, QWidget* menu,
                                                      FigureWindow* win) {
  auto* a = new QAction(menu ? static_cast<QObject*>(menu) : win);
  a->setProperty(kHandleProperty, h);
  QObject::connect(a, &QAction::triggered, [this, h] {
    guarded([&] {
      hg::choose(h);
      if (hg::ishandle(h)) apply_action(h);  // Checked is the model's, not the click's
    });
  });
  const Node* pn = node(hg::get_double(h, "Parent"));
  const bool in_context =
      pn && (pn->type == hg::Type::UIContextMenu || (pn->type == hg::Type::UIMenu && pn->in_context));
  Node& n = nodes[h];
  n.type = hg::Type::UIMenu;
  n.action = a;
  n.in_context = in_context;
  apply_action(h);
  // Made late, with its items already there: they wait for its own menu to show.
  if (in_context && has_menu_items(h)) {
    menu_target(h, false);
    node(h)->lazy = true;
  }
  return *node(h);
}

void Session::Impl::fill_menu(hg::Handle container) {
  Node* cn = node(container);
  if (!cn || !cn->lazy || !cn->submenu) return;
  cn->lazy = false;
  FigureWindow* win = figure_window(hg::ancestor_figure(container));
  QWidget* menu = cn->submenu;
  for (hg::Handle c : oldest_first(container))
    if (!node(c) && is_menu_item(c)) make_menu_action(c, menu, win);
  rebuild_menu(container);
}

Session::Impl::Node* Session::Impl::realized_item(hg::Handle h) {
  if (Node* n = node(h)) return n;
  if (!hg::ishandle(h) || !is_menu_item(h)) return nullptr;
  const hg::Handle parent = hg::get_double(h, "Parent");
  if (!realized_item(parent)) return nullptr;
  fill_menu(parent);
  return node(h);
}

void Session::Impl::unmade_item_gone(hg::Handle h) {
  const rt::Value parent = hg::get(h, "Parent");
  if (parent.isempty()) return;
  const hg::Handle p = parent.scalar();
  Node* pn = node(p);
  if (!pn || !pn->lazy || pn->lazy_check) return;
  // Its siblings often go one after the other and new ones come at once (a menu rebuilt):
  // looked at once, when the event loop comes back.
  pn->lazy_check = true;
  QMetaObject::invokeMethod(
      this,
      [this, p] {
        Node* n = node(p);
        if (!n) return;
        n->lazy_check = false;
        if (n->lazy && hg::ishandle(p) && !has_menu_items(p)) rebuild_menu(p);
      },
      Qt::QueuedConnection);
}

void Session::Impl::remove_menu_item(hg::Handle container, const Node& gone) {
  Node* cn = node(container);
  if (!cn) return;
  QWidget* target = nullptr;
  if (cn->type == hg::Type::Figure) {
    if (FigureWindow* w = figure_window(container)) target = w->menuBar();
  } else if (cn->type == hg::Type::UIContextMenu) {
    target = cn->widget;
  } else if (cn->type == hg::Type::UIMenu) {
    target = cn->submenu;
  }
  if (target) {
    if (gone.action) target->removeAction(gone.action);
    if (gone.separator) target->removeAction(gone.separator);
  }
  delete_later(gone.separator);
  if (cn->type == hg::Type::UIMenu && cn->submenu && cn->submenu->actions().isEmpty()) {
    rebuild_menu(container);  // its last item went: it is an item again, not a menu
  } else if (cn->type == hg::Type::Figure) {
    update_chrome(container);
  }
}

void Session::Impl::make_context_menu(hg::Handle h) {
  const hg::Handle fig = hg::ancestor_figure(h);
  FigureWindow* win = std::isnan(fig) ? nullptr : figure_window(fig);
  if (!win) return;
  auto* m = new QMenu(win);
  m->setProperty(kHandleProperty, h);
  // The model opens the menu (Visible on, at Position) after running its Callback; a menu
  // the user closes is closed in the model too.
  QObject::connect(m, &QMenu::aboutToHide, [h] {
    guarded([h] {
      if (hg::ishandle(h) && hg::get_string(h, "Visible") == "on") hg::set(h, "Visible", "off");
    });
  });
  Node& n = nodes[h];
  n.type = hg::Type::UIContextMenu;
  n.widget = m;
}

void Session::Impl::make_toolbar(hg::Handle h) {
  const hg::Handle fig = hg::ancestor_figure(h);
  FigureWindow* win = figure_window(fig);
  if (!win) return;
  auto* tb = new QToolBar(win);
  tb->setProperty(kHandleProperty, h);
  tb->setMovable(false);
  tb->setFloatable(false);
  tb->setIconSize(QSize(16, 16));
  tb->toggleViewAction()->setEnabled(false);
  win->addToolBar(Qt::TopToolBarArea, tb);
  Node& n = nodes[h];
  n.type = hg::Type::UIToolbar;
  n.widget = tb;
  tb->setVisible(is_on(h, "Visible"));
  update_chrome(fig);
}

void Session::Impl::make_tool(hg::Handle h) {
  const hg::Handle tb = hg::get_double(h, "Parent");
  const hg::Handle fig = hg::ancestor_figure(h);
  FigureWindow* win = figure_window(fig);
  if (!win) return;
  auto* a = new QAction(win);
  a->setProperty(kHandleProperty, h);
  const bool toggle = hg::type_of(h) == "uitoggletool";
  a->setCheckable(toggle);
  QObject::connect(a, &QAction::triggered, [this, h] {
    guarded([&] {
      hg::choose(h);
      if (hg::ishandle(h)) apply_action(h);
    });
  });
  Node& n = nodes[h];
  n.type = toggle ? hg::Type::UIToggleTool : hg::Type::UIPushTool;
  n.action = a;
  apply_action(h);
  rebuild_toolbar(tb);
}

void Session::Impl::apply_action(hg::Handle h) {
  Node* n = node(h);
  if (!n || !n->action) return;
  QAction* a = n->action;
  const QSignalBlocker block(a);
  a->setEnabled(is_on(h, "Enable"));
  a->setVisible(is_on(h, "Visible"));
  if (n->type == hg::Type::UIMenu) {
    a->setText(qstr(hg::get_string(h, "Label")));
    const bool checked = is_on(h, "Checked");
    a->setCheckable(checked);
    a->setChecked(checked);
    const std::string acc = hg::get_string(h, "Accelerator");
    a->setShortcut(acc.empty() ? QKeySequence() : QKeySequence(qstr("Ctrl+" + acc)));
  } else {
    a->setToolTip(qstr(hg::get_string(h, "TooltipString")));
    a->setText(qstr(hg::get_string(h, "TooltipString")));
    const QImage img = image_of(hg::get(h, "CData"));
    a->setIcon(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
    if (n->type == hg::Type::UIToggleTool) a->setChecked(is_on(h, "State"));
  }
}

namespace {

// Takes every action out of a menu or menu bar; the items' actions live on (they may belong
// to the menu), the rules between them go.
void empty_menu(QWidget* menu) {
  for (QAction* a : menu->actions()) {
    menu->removeAction(a);
    if (a->isSeparator()) delete a;
  }
}

}  // namespace

QWidget* Session::Impl::menu_target(hg::Handle container, bool cleared) {
  Node* cn = node(container);
  if (!cn) return nullptr;
  if (cn->type == hg::Type::Figure) {
    FigureWindow* w = figure_window(container);
    if (cleared) empty_menu(w->menuBar());
    return w->menuBar();
  }
  if (cn->type == hg::Type::UIContextMenu) {
    if (cleared) empty_menu(cn->widget);
    return cn->widget;
  }
  if (cn->type != hg::Type::UIMenu) return nullptr;
  if (!cn->submenu) {
    auto* m = new QMenu(qobject_cast<QWidget*>(cn->action->parent()));
    m->setProperty(kHandleProperty, container);
    // Opening a menu runs its callback first, which may fill it. Only the callback: the
    // menu it sits in (a context menu too) stays open.
    QObject::connect(m, &QMenu::aboutToShow, [this, container] {
      guarded([this, container] {
        if (hg::ishandle(container)) hg::run_callback(container, "Callback");
        fill_menu(container);
      });
    });
    cn->submenu = m;
    cn->action->setMenu(m);
  }
  if (cleared) empty_menu(cn->submenu);
  return cn->submenu;
}

void Session::Impl::add_menu_item(QWidget* target, hg::Handle item) {
  Node* n = node(item);
  if (!n || !n->action) return;
  n->separator = nullptr;
  if (is_on(item, "Separator") && is_on(item, "Visible")) {
    if (auto* m = qobject_cast<QMenu*>(target)) n->separator = m->addSeparator();
    else if (auto* mb = qobject_cast<QMenuBar*>(target)) n->separator = mb->addSeparator();
  }
  target->addAction(n->action);
}

void Session::Impl::rebuild_menu(hg::Handle container) {
  Node* cn = node(container);
  if (!cn) return;
  if (cn->lazy && hg::ishandle(container) && has_menu_items(container)) return;  // on show
  cn->lazy = false;
  std::vector<hg::Handle> items;
  for (hg::Handle c : oldest_first(container))
    if (Node* n = node(c); n && n->type == hg::Type::UIMenu && n->action) items.push_back(c);
  if (cn->type == hg::Type::UIMenu && items.empty()) {
    if (cn->submenu) {
      cn->action->setMenu(nullptr);
      delete_later(cn->submenu);
      cn->submenu = nullptr;
    }
    return;
  }
  QWidget* target = menu_target(container, true);
  if (!target) return;
  for (hg::Handle c : items) add_menu_item(target, c);
  if (cn->type == hg::Type::Figure) update_chrome(container);
}

void Session::Impl::rebuild_toolbar(hg::Handle tb) {
  Node* tn = node(tb);
  if (!tn || !tn->widget) return;
  auto* bar = static_cast<QToolBar*>(tn->widget.data());
  bar->clear();
  for (hg::Handle c : oldest_first(tb)) {
    Node* n = node(c);
    if (!n || !n->action) continue;
    if (is_on(c, "Separator")) bar->addSeparator();
    bar->addAction(n->action);
  }
}

void Session::Impl::update_chrome(hg::Handle fig) {
  FigureWindow* w = figure_window(fig);
  if (!w) return;
  // The menu bar holds the figure's own menus only: it shows when there are some.
  bool menus = false;
  for (hg::Handle c : hg::allchild(fig))
    if (Node* n = node(c); n && n->type == hg::Type::UIMenu && is_on(c, "Visible")) menus = true;
  w->menuBar()->setVisible(menus);
  apply_figure_geometry(fig);
}

void Session::Impl::show_context_menu(hg::Handle h) {
  Node* n = node(h);
  if (!n || !n->widget) return;
  auto* menu = static_cast<QMenu*>(n->widget.data());
  if (hg::get_string(h, "Visible") != "on") {
    menu->hide();
    return;
  }
  // Position: figure pixels from the bottom-left, where the menu's top-left corner goes.
  const hg::Handle fig = hg::ancestor_figure(h);
  FigureWindow* w = figure_window(fig);
  const rt::Value p = hg::get(h, "Position");
  if (!w || p.numel() != 2) return;
  const double fig_h = hg::pixel_position(fig)[3];
  menu->popup(w->canvas->mapToGlobal(QPoint(px(p[0] - 1), px(fig_h - p[1]))));
}

}  // namespace hgqt
