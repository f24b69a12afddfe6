// The display's pointer driven as a user's hand (X test extension): a click reaches Qt through
// the X server, with the modifiers the keyboard holds and the double clicks Qt finds by
// itself, as a user's does. Only under X11 (`ready` is false elsewhere).
//
// Include it last: the X11 headers define short macro names, which it takes back.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <initializer_list>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef None
#undef Bool
#undef Status
#undef Always
#undef KeyPress
#undef KeyRelease

namespace hgqt::testing {

class Hand {
 public:
  enum Key : unsigned long { Shift = XK_Shift_L, Control = XK_Control_L };

  Hand() {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
      display_ = x11->display();
  }
  bool ready() const { return display_ != nullptr; }

  // `clicks` clicks of `button` (1 left, 2 middle, 3 right) at point `at` of widget `w`, the
  // keys `held` down meanwhile. A click starts apart from the one before (after the double
  // click interval), so that only the clicks of one call make a double click.
  void click(const QWidget* w, QPoint at, int clicks = 1, unsigned button = 1,
             std::initializer_list<Key> held = {}) {
    if (!display_) return;
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (last_.isValid() && last_.elapsed() <= interval)
      QTest::qWait(interval - last_.elapsed() + 50);
    const QPoint p = w->mapToGlobal(at);
    XTestFakeMotionEvent(display_, -1, p.x(), p.y(), CurrentTime);
    send();
    for (Key k : held) key(k, true);
    for (int i = 0; i < clicks; ++i) {
      XTestFakeButtonEvent(display_, button, True, CurrentTime);
      send();
      XTestFakeButtonEvent(display_, button, False, CurrentTime);
      send();
    }
    for (Key k : held) key(k, false);
    last_.start();
  }

 private:
  void key(Key k, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, k), down ? True : False, CurrentTime);
    send();
  }
  void send() {
    XFlush(display_);
    QTest::qWait(30);
  }

  Display* display_ = nullptr;
  QElapsedTimer last_;
};

}  // namespace hgqt::testing
