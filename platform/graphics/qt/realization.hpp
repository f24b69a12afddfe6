// What the files of the realization share: the session's state and the figure window with
// its drawing area. Qt headers stay in this folder.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>

#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/observer.hpp"
#include "platform/graphics/properties.hpp"
#include "platform/graphics/qt/modalkeys.hpp"
#include "platform/graphics/qt/qtdialogs.hpp"
#include "platform/graphics/qt/qtinternal.hpp"
#include "platform/graphics/qt/qttoolkit.hpp"
#include "platform/graphics/qt/session.hpp"

namespace hgqt {

// Every widget, action and menu of the realization names its object in this property.
inline constexpr const char* kHandleProperty = "hgHandle";

inline int px(double v) { return static_cast<int>(std::lround(v)); }
inline bool is_on(hg::Handle h, std::string_view prop) { return hg::get_string(h, prop) == "on"; }
// The object a Qt object (or its nearest ancestor) stands for; NaN when none.
hg::Handle handle_property(const QObject* o);
// Children oldest first: the order menus, tools and stacking follow.
std::vector<hg::Handle> oldest_first(hg::Handle h);

class Canvas;
class FigureWindow;

struct Session::Impl final : public hg::Observer, public QObject {
  struct Node {
    hg::Type type{};
    QPointer<QWidget> widget;  // figure: its window; control/axes: its widget; tool bar; menu
    QPointer<Canvas> canvas;   // figures
    QPointer<QAction> action;  // menu items and tools
    QPointer<QMenu> submenu;   // a menu item with items
    QPointer<QAction> separator;  // the rule above a menu item, in its parent's menu
    std::string style;         // the control style the widget was made for
    bool multiline = false;
    // Menu items of a context menu: a submenu's items are made when it is first about to show
    // (or asked for), so that filling a menu of thousands of entries that nobody opens costs
    // no widgets. `lazy`: the submenu exists (it shows its arrow) and its items are not made.
    bool in_context = false;
    bool lazy = false;
    bool lazy_check = false;  // an unmade item went: whether the submenu is still needed is due
  };

  std::unordered_map<hg::Handle, Node> nodes;
  QtEventLoop loop;
  QtTextMeasure measure;
  QtDialogs dialogs;
  QtToolkit toolkit;
  ModalKeys modal_keys;
  bool quit_when_empty = false;
  bool placing = false;  // while a window is moved to its figure's Position
  bool following = false;  // while a Position follows where its window was moved

  Impl();
  ~Impl() override;

  // --- hg::Observer ------------------------------------------------------------------------
  void created(hg::Handle h) override;
  void deleted(hg::Handle h) override;
  void changed(hg::Handle h, std::string_view property) override;
  void raised(hg::Handle fig) override;
  void focused(hg::Handle control) override;

  bool eventFilter(QObject* watched, QEvent* event) override;

  Node* node(hg::Handle h) {
    auto it = nodes.find(h);
    return it == nodes.end() ? nullptr : &it->second;
  }
  FigureWindow* figure_window(hg::Handle fig);
  Canvas* canvas_of(hg::Handle h);

  void realize(hg::Handle h);
  void realize_tree(hg::Handle h);
  void make_figure(hg::Handle h);
  void give_opener(hg::Handle h);
  void make_control(hg::Handle h);
  void make_axes(hg::Handle h);
  void make_menu_item(hg::Handle h);
  // The QAction and node of a menu item, not added to any menu yet.
  Node& make_menu_action(hg::Handle h, QWidget* menu, FigureWindow* win);
  // Makes the items of a submenu left to be made, and puts them in it.
  void fill_menu(hg::Handle container);
  // The node of a menu item, made (with the items of the submenus above it) if it was left
  // to be made; null for no realized object.
  Node* realized_item(hg::Handle h);
  // An item left to be made went: its submenu goes once it has no item left.
  void unmade_item_gone(hg::Handle h);
  void make_context_menu(hg::Handle h);
  void make_toolbar(hg::Handle h);
  void make_tool(hg::Handle h);

  void apply_figure(hg::Handle h, std::string_view prop);
  void apply_figure_geometry(hg::Handle h);
  void apply_title(hg::Handle h);
  void apply_modality(hg::Handle h);
  hg::WindowFrame window_frame(hg::Handle fig);
  void fit_on_screen(hg::Handle fig);
  void apply_control(hg::Handle h, std::string_view prop);
  void apply_control_geometry(hg::Handle h);
  void apply_action(hg::Handle h);
  void layout_children(hg::Handle fig);
  void restack(hg::Handle fig);
  void rebuild_menu(hg::Handle container);
  // The menu bar, context menu or submenu that holds a container's items (made for a menu
  // item on its first item), emptied when `cleared`; null for other objects.
  QWidget* menu_target(hg::Handle container, bool cleared);
  // Appends a menu item (with its rule) to its container's menu.
  void add_menu_item(QWidget* target, hg::Handle item);
  // Takes a deleted menu item (and its rule) out of its container's menu.
  void remove_menu_item(hg::Handle container, const Node& gone);
  void rebuild_toolbar(hg::Handle tb);
  void update_chrome(hg::Handle fig);
  void drop_focus(QWidget* w);
  void check_quit();

  // Figure pixels (from the bottom-left, 1-based) of a point given in global coordinates.
  QPointF figure_point(hg::Handle fig, const QPoint& global);
  hg::PointerEvent pointer_event(hg::Handle fig, const QMouseEvent* e, int clicks);
  void show_context_menu(hg::Handle h);  // as its Visible says

  // Signals of the controls.
  void commit_edit(hg::Handle h, bool forced);
  // A list's choice made: by a click (`press`, the press that began it) or by keys (none).
  void list_chosen(hg::Handle h, const hg::PointerEvent& press);
  void slider_moved(hg::Handle h);  // a drag let go
  // An arrow, trough or key step (a QAbstractSlider::SliderAction) taken from the model's value.
  void slider_stepped(hg::Handle h, int action);
};

// The drawing area of a figure: its pointer and key input goes to the model.
class Canvas : public QWidget {
 public:
  Canvas(Session::Impl& impl, hg::Handle h);
  // Where the area is on the screen as a figure's Position in pixels (from the bottom left).
  hg::Rect area_on_screen() const;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void press(QMouseEvent* e, int clicks);

  Session::Impl& impl_;
  hg::Handle handle_;
};

// A figure's window: menu bar and tool bars above its drawing area.
class FigureWindow : public QMainWindow {
 public:
  FigureWindow(Session::Impl& impl, hg::Handle h);
  Canvas* canvas;
  QSize applied;       // the size the window was last given
  QRect asked;         // the place and size the window was last given
  // Places and sizes the window had before it was given `asked`, and since when: for a
  // moment the window manager may report one of them late, which is no move or resize by
  // the user.
  QList<QRect> left_behind;
  QElapsedTimer since_left;
  bool asking_again = false;
  static constexpr qint64 kLateReport = 2000;  // ms
  bool fixed = false;  // Resize off
  // Checks, while the model's size differs from the window's after a resize from outside,
  // whether the user has let go of the window, to give it the model's size then.
  QTimer* holding = nullptr;
  int holding_ticks = 0;
  // Shown, and not yet fitted on the work area with the frame the window manager gave it.
  bool fit_when_framed = false;

  // Gives the window a size (fixed when Resize is off).
  void apply_size(QSize s);
  // Gives the window a place and a size (fixed when Resize is off), straight from the size it
  // has.
  void apply_geometry(const QRect& r);
  // Keeps the window's place and size before the program changes them.
  void leave_geometry();
  // Whether the window's size (or place) is a late report of one it had before: then it is
  // asked again for the place and size it was given.
  bool late_report(bool size);
  // Gives the window the size of its figure once no pointer button is held any more: a window
  // manager ends a resize by the user with its own size, over any size asked during it.
  void give_figure_size_when_let_go();

 protected:
  void moveEvent(QMoveEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The sizes the window may take: only `s` when it is fixed, any otherwise.
  void limit_size(QSize s);

  Session::Impl& impl_;
  hg::Handle handle_;
};

}  // namespace hgqt
