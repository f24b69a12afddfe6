// Figures as top-level windows: placement, title, colour, pointer, modality, visibility, and
// the pointer and key input of their drawing area.
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <algorithm>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QMoveEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>
#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/graphics/events.hpp"
#include "platform/graphics/qt/realization.hpp"

namespace hgqt {

namespace {

// Whether a button of the pointer is held, on the whole display (a window manager's drag of
// a window's frame included, which the window itself never sees). False where it cannot be
// told: the size is then given at once.
bool pointer_button_held() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return false;
  xcb_query_pointer_reply_t* r =
      xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
  if (!r) return false;
  const bool held = r->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                               XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5);
  std::free(r);
  return held;
}

// Lays the window's widgets out again for the size it has.
void relayout(QWidget* w) {
  if (QLayout* l = w->layout()) {
    l->invalidate();
    l->activate();
  }
}

}  // namespace

Canvas::Canvas(Session::Impl& impl, hg::Handle h) : impl_(impl), handle_(h) {
  setProperty(kHandleProperty, h);
  setAutoFillBackground(true);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void Canvas::mousePressEvent(QMouseEvent* e) { press(e, 1); }

void Canvas::mouseDoubleClickEvent(QMouseEvent* e) { press(e, 2); }

void Canvas::press(QMouseEvent* e, int clicks) {
  setFocus(Qt::MouseFocusReason);
  guarded([&] {
    if (hg::ishandle(handle_)) hg::press(handle_, impl_.pointer_event(handle_, e, clicks));
  });
}

void Canvas::mouseReleaseEvent(QMouseEvent* e) {
  guarded([&] {
    if (hg::ishandle(handle_)) hg::release(handle_, impl_.pointer_event(handle_, e, 1));
  });
}

void Canvas::mouseMoveEvent(QMouseEvent* e) {
  guarded([&] {
    if (!hg::ishandle(handle_)) return;
    const QPointF p = impl_.figure_point(handle_, e->globalPosition().toPoint());
    hg::motion(handle_, p.x(), p.y());
  });
}

void Canvas::keyPressEvent(QKeyEvent* e) {
  guarded([&] {
    if (hg::ishandle(handle_)) hg::key(handle_, key_event_of(e->key(), e->modifiers(), e->text()));
  });
}

// Tab typed in the window itself is a key of the window (it has commands on it); typed in a
// control it moves to the next control.
bool Canvas::focusNextPrevChild(bool next) {
  return hasFocus() ? false : QWidget::focusNextPrevChild(next);
}

FigureWindow::FigureWindow(Session::Impl& impl, hg::Handle h) : impl_(impl), handle_(h) {
  setProperty(kHandleProperty, h);
  canvas = new Canvas(impl, h);
  setCentralWidget(canvas);
  menuBar()->setNativeMenuBar(false);
  menuBar()->hide();
}

void FigureWindow::leave_geometry() {
  if (!isVisible()) return;
  if (!since_left.isValid() || since_left.elapsed() > kLateReport) left_behind.clear();
  if (!left_behind.contains(geometry())) left_behind.push_back(geometry());
  since_left.start();
}

bool FigureWindow::late_report(bool size) {
  if (!isVisible() || !since_left.isValid() || since_left.elapsed() > kLateReport) return false;
  const QRect now = geometry();
  auto same = [&](const QRect& r) { return size ? r.size() == now.size() : r.topLeft() == now.topLeft(); };
  if (same(asked) || std::none_of(left_behind.begin(), left_behind.end(), same)) return false;
  // The window is asked again for the place and size it was last given, once the report is
  // through.
  if (!asking_again) {
    asking_again = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          asking_again = false;
          if (geometry() == asked) return;
          impl_.placing = true;
          setGeometry(asked);
          impl_.placing = false;
        },
        Qt::QueuedConnection);
  }
  return true;
}

// A fixed window goes straight to its new size: limits lifted for a moment would reach a
// window manager as a resizable window of another size.
void FigureWindow::limit_size(QSize s) {
  if (fixed) {
    setFixedSize(s);
    return;
  }
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void FigureWindow::apply_size(QSize s) {
  if (s != size()) leave_geometry();
  applied = s;
  limit_size(s);
  if (!fixed) resize(s);
  asked = geometry();
}

// The limits of the new size come before the place. Placed within the limits of the size it
// was given before, a fixed window would first go to that size from whatever size the window
// manager last reported; its drawing area, laid out for that size, would then ask for the new
// one from inside the window's own layout pass, which Qt's main window layout loses (it
// places its central widget through an animation of no length, and the outer one ends the
// inner): the window grew, and its drawing area kept the old size, neither drawn nor clicked
// beyond it while the program was busy.
void FigureWindow::apply_geometry(const QRect& r) {
  if (r != geometry()) leave_geometry();
  applied = r.size();
  limit_size(r.size());
  setGeometry(r);
  asked = geometry();
}

// A window moved by the user or the window manager: its figure's Position follows.
void FigureWindow::moveEvent(QMoveEvent* e) {
  QMainWindow::moveEvent(e);
  if (!isVisible() || impl_.placing || late_report(false)) return;
  guarded([&] {
    if (!hg::ishandle(handle_)) return;
    const hg::Rect now = canvas->area_on_screen();
    hg::Rect r = hg::pixel_position(handle_);
    if (std::abs(now[0] - r[0]) < 0.5 && std::abs(now[1] - r[1]) < 0.5) return;
    r[0] = now[0];
    r[1] = now[1];
    // The window is where it is: the Position follows it and must not send it back (with a
    // size of before, when the move is the first half of a maximise).
    impl_.following = true;
    hg::set_pixel_position(handle_, r);
    impl_.following = false;
  });
}

// Once the window manager has framed a window just shown (it is exposed), the window is fitted
// on the work area again with the frame it really has: the first fit could only estimate it.
bool FigureWindow::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Expose && fit_when_framed && watched == windowHandle() &&
      windowHandle()->isExposed()) {
    fit_when_framed = false;
    QMetaObject::invokeMethod(
        this, [this] { impl_.fit_on_screen(handle_); }, Qt::QueuedConnection);
  }
  return QMainWindow::eventFilter(watched, e);
}

// Closing goes through the figure's CloseRequestFcn; the window goes when the figure does.
void FigureWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  guarded([&] {
    if (hg::ishandle(handle_)) hg::request_close(handle_);
  });
}

hg::Rect Canvas::area_on_screen() const {
  const QPoint bottom_left = mapToGlobal(QPoint(0, height() - 1));
  const double screen_h = hg::get(hg::kRoot, "ScreenSize")[3];
  return {bottom_left.x() + 1.0, screen_h - bottom_left.y(), double(width()), double(height())};
}

void Canvas::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!hg::ishandle(handle_)) return;
  const hg::Rect r = hg::pixel_position(handle_);
  const QSize want(px(r[2]), px(r[3]));
  auto* win = static_cast<FigureWindow*>(window());
  if (size() == want) return;
  // A late report of a place and size the program gave the window before is no resize by
  // the user.
  if (win->late_report(true)) return;
  if (!win->isVisible() || win->size() == win->applied) {
    // The window kept the size it was given: its menu bar or tool bars took another height
    // than before. The window grows or shrinks so that the drawing area keeps its size.
    win->apply_size(win->size() + (want - size()));
    return;
  }
  // A window the user cannot resize keeps the size the program gave it, whatever size the
  // window manager passes through while it maps or decorates the window.
  if (win->fixed) return;
  // Resized by the user or the window manager: the top left corner stays where the window
  // manager put it.
  const hg::Rect area = area_on_screen();
  // While a button is held the user may still be dragging the frame: the window manager ends
  // that drag with its own size, over any size asked meanwhile, so a size the model gives back
  // (its layout's minimum) waits until the button is let go.
  const bool following = impl_.following;
  impl_.following = following || pointer_button_held();
  guarded([&] { hg::resize(handle_, area); });
  impl_.following = following;
  // A size the model gave back from inside this pass (a minimum of its layout) reaches the
  // drawing area once the window's layout pass is over: a layout in the middle of its own
  // pass does not lay the window out again.
  if (!hg::ishandle(handle_)) return;
  const hg::Rect now = hg::pixel_position(handle_);
  if (std::abs(now[2] - area[2]) < 0.5 && std::abs(now[3] - area[3]) < 0.5) return;
  QMetaObject::invokeMethod(this, [this] { relayout(window()); }, Qt::QueuedConnection);
  win->give_figure_size_when_let_go();
}

// Checked every 50 ms: while a button is held the user may still be resizing; once none is,
// the figure's size is given again until the window has it (a window manager's own last size
// may still arrive just after the release), for at most a second.
void FigureWindow::give_figure_size_when_let_go() {
  holding_ticks = 0;
  if (!holding) {
    holding = new QTimer(this);
    holding->setInterval(50);
    QObject::connect(holding, &QTimer::timeout, this, [this] {
      if (!hg::ishandle(handle_) || pointer_button_held()) return;
      const hg::Rect r = hg::pixel_position(handle_);
      if (canvas->size() == QSize(px(r[2]), px(r[3])) || ++holding_ticks > 20) {
        holding->stop();
        return;
      }
      impl_.apply_figure_geometry(handle_);
      relayout(this);
    });
  }
  holding->start();
}

void Session::Impl::make_figure(hg::Handle h) {
  auto* w = new FigureWindow(*this, h);
  Node& n = nodes[h];
  n.type = hg::Type::Figure;
  n.widget = w;
  n.canvas = w->canvas;
  give_opener(h);
  apply_figure(h, {});
}

// A window opened from a modal dialog is a child window of the dialog's (its transient parent):
// the dialog's modality, which blocks every other window of the program, leaves it usable.
void Session::Impl::give_opener(hg::Handle h) {
  const hg::Handle opener = hg::opened_from_modal(h);
  FigureWindow* dialog = opener != hg::kRoot ? figure_window(opener) : nullptr;
  FigureWindow* w = figure_window(h);
  if (!dialog || !w) return;
  w->winId();  // the native windows, which the relation is between
  dialog->winId();
  w->windowHandle()->setTransientParent(dialog->windowHandle());
}

void Session::Impl::apply_figure(hg::Handle h, std::string_view prop) {
  FigureWindow* w = figure_window(h);
  if (!w) return;
  const bool all = prop.empty();
  if (all || prop == "Name" || prop == "NumberTitle" || prop == "IntegerHandle") apply_title(h);
  if (all || prop == "Color") {
    QPalette pal = w->canvas->palette();
    const QColor c = qcolor(hg::get(h, "Color"));
    if (c.isValid()) pal.setColor(QPalette::Window, c);
    w->canvas->setPalette(pal);
  }
  if (all || prop == "Pointer" || prop == "PointerShapeCData" || prop == "PointerShapeHotSpot")
    w->canvas->setCursor(cursor_of(hg::get_string(h, "Pointer"), hg::get(h, "PointerShapeCData"),
                                   hg::get(h, "PointerShapeHotSpot")));
  if (all || prop == "Position" || prop == "Units" || prop == "Resize") {
    apply_figure_geometry(h);
    if (!all) layout_children(h);
  }
  if (prop == "Children") {
    restack(h);
    rebuild_menu(h);
  }
  if (all || prop == "WindowStyle") apply_modality(h);
  if (all || prop == "Visible") {
    const bool visible = is_on(h, "Visible");
    if (visible && !w->isVisible()) {
      // The keys go to the window itself, unless the program gave a control of it the focus
      // before showing it: a dialog's field holds the focus from the moment it is shown, so
      // that no key typed as it opens goes elsewhere.
      QWidget* held = w->focusWidget();
      if (!held || !w->canvas->isAncestorOf(held)) w->canvas->setFocus(Qt::OtherFocusReason);
      w->show();
      w->raise();
      w->activateWindow();
      fit_on_screen(h);
      w->fit_when_framed = true;
      w->windowHandle()->installEventFilter(w);
    } else if (!visible && w->isVisible()) {
      w->hide();
    }
  }
}

void Session::Impl::focused(hg::Handle control) {
  Node* n = node(control);
  if (!n || !n->widget || !n->widget->isEnabled() || n->widget->focusPolicy() == Qt::NoFocus)
    return;
  n->widget->setFocus(Qt::OtherFocusReason);
  // A field the program turns to shows its text selected, as after a Tab: typing replaces
  // the value it proposes.
  if (auto* field = qobject_cast<QLineEdit*>(n->widget)) field->selectAll();
}

// A window opens wholly on the screen's work area, its frame counted, whatever place and size
// its figure asks for: one larger than the area is made as large as the area allows (a window
// the user cannot resize excepted), as a window manager resizes it, so that its ResizeFcn lays
// it out; then any window reaching beyond the area, under a task bar or off the screen, is
// moved onto it.
void Session::Impl::fit_on_screen(hg::Handle fig) {
  FigureWindow* w = hg::ishandle(fig) ? figure_window(fig) : nullptr;
  if (!w || !w->isVisible()) return;
  const std::optional<std::array<double, 4>> room = toolkit.work_area();
  if (!room) return;
  const hg::WindowFrame f = window_frame(fig);
  const hg::Rect r = hg::pixel_position(fig);
  const double wmax = (*room)[2] - f.left - f.right, hmax = (*room)[3] - f.top - f.bottom;
  guarded([&] {
    if (!w->fixed && (r[2] > wmax || r[3] > hmax))
      hg::resize(fig, std::min(r[2], wmax), std::min(r[3], hmax));
    if (hg::ishandle(fig)) hg::movegui(fig, "onscreen");
  });
}

void Session::Impl::raised(hg::Handle fig) {
  FigureWindow* w = figure_window(fig);
  if (!w) return;
  w->show();
  w->raise();
  w->activateWindow();
}

void Session::Impl::apply_title(hg::Handle h) {
  FigureWindow* w = figure_window(h);
  const std::string name = hg::get_string(h, "Name");
  std::string title = name;
  // "Figure 3: Name" for numbered windows, as the platform titles them.
  if (is_on(h, "NumberTitle") && h == std::floor(h) && h > 0) {
    title = "Figure " + std::to_string(static_cast<long long>(h));
    if (!name.empty()) title += ": " + name;
  }
  w->setWindowTitle(qstr(title));
}

void Session::Impl::apply_modality(hg::Handle h) {
  FigureWindow* w = figure_window(h);
  const Qt::WindowModality want =
      hg::get_string(h, "WindowStyle") == "modal" ? Qt::ApplicationModal : Qt::NonModal;
  if (w->windowModality() == want) return;
  // Modality takes effect when a window is shown.
  const bool visible = w->isVisible();
  if (visible) w->hide();
  w->setWindowModality(want);
  if (visible) w->show();
}

namespace {

// The height the menu bar and tool bars take above a window's drawing area.
int chrome_height(FigureWindow* w) {
  int chrome = 0;
  if (w->menuBar()->isVisibleTo(w)) chrome += w->menuBar()->sizeHint().height();
  for (QToolBar* tb : w->findChildren<QToolBar*>())
    if (tb->isVisibleTo(w)) chrome += tb->sizeHint().height();
  return chrome;
}

}  // namespace

hg::WindowFrame Session::Impl::window_frame(hg::Handle fig) {
  hg::WindowFrame f;
  FigureWindow* w = figure_window(fig);
  if (!w) return f;
  const int chrome = chrome_height(w);
  f.top += chrome;
  // Once the window manager has framed the window, its own frame, as it announces it now: a
  // widget's frame geometry is only refreshed on a move or resize, and a window manager may
  // change the frame after both (a maximised window loses its borders after it got its size).
  const QWindow* handle = w->windowHandle();
  const QMargins m = handle && w->isVisible() ? handle->frameMargins() : QMargins();
  if (m.isNull()) return f;
  f.left = m.left();
  f.right = m.right();
  f.bottom = m.bottom();
  f.top = m.top() + chrome;
  return f;
}

void Session::Impl::apply_figure_geometry(hg::Handle h) {
  FigureWindow* w = figure_window(h);
  if (!w || following) return;
  const hg::Rect r = hg::pixel_position(h);
  // A maximised or full-screen window of the size it has (the window manager gave it) is left
  // alone: placed anew, even where it is, it would lose that state. Its place is the window
  // manager's: while a maximise is under way the window's own idea of its place may still be
  // the one of before, so only the size is compared.
  const bool fixed = hg::get_string(h, "Resize") == "off";
  if (w->isVisible() && fixed == w->fixed &&
      (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
    const hg::Rect now = w->canvas->area_on_screen();
    const bool same = std::abs(now[2] - r[2]) < 0.5 && std::abs(now[3] - r[3]) < 0.5;
    if (same) {
      w->applied = w->size();  // the size it has is the size it was given
      return;
    }
  }
  const double screen_h = hg::get(hg::kRoot, "ScreenSize")[3];
  const int cw = std::max(1, px(r[2])), ch = std::max(1, px(r[3]));
  const int chrome = chrome_height(w);
  // Position counts from 1 at the bottom-left of the screen; Qt from 0 at the top-left.
  const int left = px(r[0] - 1);
  const int top = px(screen_h - (r[1] - 1) - r[3]) - chrome;
  w->fixed = fixed;
  placing = true;
  w->apply_geometry(QRect(left, top, cw, ch + chrome));
  placing = false;
}

void Session::Impl::layout_children(hg::Handle fig) {
  for (hg::Handle c : hg::allchild(fig)) {
    Node* n = node(c);
    if (n && (n->type == hg::Type::UIControl || n->type == hg::Type::Axes)) apply_control_geometry(c);
  }
}

void Session::Impl::restack(hg::Handle fig) {
  // The newest child is on top, as the model's hit test finds it; axes stay under the
  // controls. The axes are lowered newest first, so that the oldest ends at the bottom.
  const std::vector<hg::Handle> kids = oldest_first(fig);
  for (hg::Handle c : kids)
    if (Node* n = node(c); n && n->widget && n->type == hg::Type::UIControl) n->widget->raise();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (Node* n = node(*it); n && n->widget && n->type == hg::Type::Axes) n->widget->lower();
}

QPointF Session::Impl::figure_point(hg::Handle fig, const QPoint& global) {
  FigureWindow* w = figure_window(fig);
  if (!w) return {};
  const QPoint p = w->canvas->mapFromGlobal(global);
  const double fig_h = hg::pixel_position(fig)[3];
  return {p.x() + 1.0, fig_h - p.y()};
}

hg::PointerEvent Session::Impl::pointer_event(hg::Handle fig, const QMouseEvent* e, int clicks) {
  const QPointF p = figure_point(fig, e->globalPosition().toPoint());
  return hg::PointerEvent(p.x(), p.y(), button_of(e->button()), modifiers_of(e->modifiers()), clicks);
}

}  // namespace hgqt
