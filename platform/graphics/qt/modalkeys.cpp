// A modal window blocks the other windows of the program at once, when it is shown; the X
// server sends the keys to the window that holds its input focus, which only the window
// manager moves to the new window, a round trip later. Keys typed in that moment would reach
// the blocked window, where Qt drops them: the first letters of an answer typed as soon as a
// prompt opens were lost. Such a key gives the modal window the input focus (as a program may
// for its own windows, with the key's time) and is sent again to it, behind the focus change,
// so Qt delivers it there, in the order typed.
#include "platform/graphics/qt/modalkeys.hpp"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <xcb/xcb.h>

namespace hgqt {

namespace {

// The shown window of ours with this X window id.
QWindow* window_of(xcb_window_t id) {
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (w->handle() && static_cast<xcb_window_t>(w->winId()) == id) return w;
  return nullptr;
}

// Whether the modal window blocks w: an application-modal window blocks every other window of
// the program but its own transient windows.
bool blocked_by(const QWindow* w, const QWindow* modal) {
  if (!w || w == modal) return false;
  for (const QWindow* p = w->transientParent(); p; p = p->transientParent())
    if (p == modal) return false;
  return modal->modality() == Qt::ApplicationModal ||
         (modal->modality() == Qt::WindowModal && modal->transientParent() == w);
}

xcb_connection_t* connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

ModalKeys::ModalKeys() { QCoreApplication::instance()->installNativeEventFilter(this); }

ModalKeys::~ModalKeys() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool ModalKeys::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  auto* e = static_cast<xcb_generic_event_t*>(message);
  const uint8_t kind = e->response_type & ~0x80;
  if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
  QWindow* modal = QGuiApplication::modalWindow();
  if (!modal || !modal->isExposed()) return false;
  auto* key = reinterpret_cast<xcb_key_press_event_t*>(e);
  if (!blocked_by(window_of(key->event), modal)) return false;
  xcb_connection_t* c = connection();
  if (!c) return false;
  const auto to = static_cast<xcb_window_t>(modal->winId());
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, to, key->time);
  xcb_key_press_event_t again = *key;
  again.response_type = kind;
  again.event = to;
  again.child = XCB_WINDOW_NONE;
  again.same_screen = 1;
  xcb_send_event(c, 0, to, kind == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS
                                                 : XCB_EVENT_MASK_KEY_RELEASE,
                 reinterpret_cast<const char*>(&again));
  xcb_flush(c);
  return true;
}

}  // namespace hgqt
