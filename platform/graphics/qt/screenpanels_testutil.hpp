// Panels of a window test's own along the right and bottom edges of the screen, as a task bar
// is: black X windows of type dock that reserve their edges (_NET_WM_STRUT_PARTIAL), so that
// the window manager leaves the program a smaller work area, as on a 1366 x 768 laptop screen
// whose task bar takes its bottom. Only a window manager makes a work area: without one the
// panels stand for nothing (`ready` is false).
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace hgqt::testing {

class ScreenPanels {
 public:
  // A work area of `width` x `height` pixels at the top left of the screen, the rest taken by
  // the panels.
  ScreenPanels(int width, int height) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    c_ = x11 ? x11->connection() : nullptr;
    if (!c_) return;
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const int W = s->width_in_pixels, H = s->height_in_pixels;
    const int right = W - width, bottom = H - height;
    if (right < 0 || bottom < 0) return;
    // left, right, top, bottom, then the start and end of each along its edge.
    if (right > 0)
      add(s, W - right, 0, right, H,
          {0, std::uint32_t(right), 0, 0, 0, 0, 0, std::uint32_t(H - 1)});
    if (bottom > 0)
      add(s, 0, H - bottom, W - right, bottom,
          {0, 0, 0, std::uint32_t(bottom), 0, 0, 0, 0, 0, 0, 0, std::uint32_t(W - right - 1)});
    xcb_flush(c_);
    area_ = QRect(0, 0, width, height);
    ready_ = wait_for(area_);
  }
  ~ScreenPanels() {
    if (!c_) return;
    for (xcb_window_t w : panels_) xcb_destroy_window(c_, w);
    xcb_flush(c_);
    wait_for(QGuiApplication::primaryScreen()->geometry());
  }
  ScreenPanels(const ScreenPanels&) = delete;
  ScreenPanels& operator=(const ScreenPanels&) = delete;

  // Whether the screen's work area is the one asked for.
  bool ready() const { return ready_; }
  QRect area() const { return area_; }

 private:
  xcb_atom_t atom(const char* name) const {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  }
  void add(const xcb_screen_t* s, int x, int y, int w, int h, std::vector<std::uint32_t> strut) {
    strut.resize(12, 0);
    const xcb_window_t win = xcb_generate_id(c_);
    const std::uint32_t black = s->black_pixel;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, win, s->root, std::int16_t(x), std::int16_t(y),
                      std::uint16_t(w), std::uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      s->root_visual, XCB_CW_BACK_PIXEL, &black);
    const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, win, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                        32, 1, &dock);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, win, atom("_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut.data());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, win, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL,
                        32, 4, strut.data());
    // Its place and size as given (USPosition, USSize, PPosition, PSize): a window manager
    // would otherwise place the panel as it places a window.
    std::array<std::uint32_t, 18> hints{};
    hints[0] = 1 | 2 | 4 | 8;
    hints[1] = std::uint32_t(x), hints[2] = std::uint32_t(y);
    hints[3] = std::uint32_t(w), hints[4] = std::uint32_t(h);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints.data());
    xcb_map_window(c_, win);
    panels_.push_back(win);
  }
  // Lets Qt hear of the window manager's new work area (for at most three seconds).
  static bool wait_for(const QRect& area) {
    QElapsedTimer waited;
    waited.start();
    while (QGuiApplication::primaryScreen()->availableGeometry() != area) {
      if (waited.elapsed() > 3000) return false;
      QTest::qWait(20);
    }
    QTest::qWait(50);  // the panels mapped and painted
    return true;
  }

  xcb_connection_t* c_ = nullptr;
  std::vector<xcb_window_t> panels_;
  QRect area_;
  bool ready_ = false;
};

}  // namespace hgqt::testing
