// The display's pointer and keyboard driven as a user's hand (X test extension): a click or a
// key reaches Qt through the X server and the window manager, with the modifiers the keyboard
// holds and the double clicks Qt finds by itself, as a user's does. Only under X11 (`ready` is
// false elsewhere).
//
// Include it last: the X11 headers define short macro names, which it takes back.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QPoint>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <chrono>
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

  // Each event is given `pause` to reach the program before the next one; with none, the
  // caller waits for what its events do.
  explicit Hand(std::chrono::milliseconds pause = std::chrono::milliseconds(30))
      : pause_(static_cast<int>(pause.count())) {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
      display_ = x11->display();
  }
  bool ready() const { return display_ != nullptr; }

  // The pointer moved to `global`, a point of the screen.
  void move(QPoint global) const {
    XTestFakeMotionEvent(display_, -1, global.x(), global.y(), CurrentTime);
    send();
  }
  // `button` (1 left, 2 middle, 3 right, 4 to 7 the wheel's notches) pressed or let go.
  void button(unsigned button, bool down) const {
    XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
    send();
  }
  // The key of `keysym` pressed or let go, as on the keyboard.
  void key(unsigned long keysym, bool down) const {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False,
                      CurrentTime);
    send();
  }
  // A click of `button` at `global`, pressed and released at once: a button held past the
  // toolkit's delay would repeat (a slider's arrow). The caller waits for what it does.
  void clickatonce(QPoint global, unsigned button = 1) const {
    move(global);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XFlush(display_);
  }

  // `clicks` clicks of `button` at point `at` of widget `w`, the keys `held` down meanwhile.
  // A click starts apart from the one before (after the double click interval), so that only
  // the clicks of one call make a double click.
  void click(const QWidget* w, QPoint at, int clicks = 1, unsigned button = 1,
             std::initializer_list<Key> held = {}) {
    if (!display_) return;
    apart();
    move(w->mapToGlobal(at));
    for (Key k : held) key(k, true);
    for (int i = 0; i < clicks; ++i) {
      this->button(button, true);
      this->button(button, false);
    }
    for (Key k : held) key(k, false);
    last_.start();
  }
  // Left clicks at the points `at` of widget `w`, one quickly after the other (within the
  // double click interval), apart from the clicks before as `click` starts.
  void clicks(const QWidget* w, std::initializer_list<QPoint> at) {
    if (!display_) return;
    apart();
    for (QPoint p : at) {
      move(w->mapToGlobal(p));
      button(1, true);
      button(1, false);
    }
    last_.start();
  }

 private:
  // Waits until the double click interval after the last click has passed.
  void apart() {
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (last_.isValid() && last_.elapsed() <= interval)
      QTest::qWait(static_cast<int>(interval - last_.elapsed() + 50));
  }

  void send() const {
    XFlush(display_);
    if (pause_ > 0) QTest::qWait(pause_);
  }

  Display* display_ = nullptr;
  int pause_;
  QElapsedTimer last_;
};

}  // namespace hgqt::testing
