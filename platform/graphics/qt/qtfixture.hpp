// The fixture of the Qt window tests: one QApplication per test program, a fresh model and a
// session realizing it, callback errors collected, and helpers to look at the windows.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionSlider>
#include <QtWidgets/QWidget>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/axesview.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/graphics/qt/style.hpp"

namespace hgqt::testing {

// The picture's pixel of the data point (x, y) of a 2-D axes, where the axes' camera puts it
// (an equal-aspect plot box, as a chart's, does not fill its axes).
inline QPoint pixelof(hg::Handle ax, double x, double y, int height) {
  const std::array<double, 4> p = hg::data_to_pixels(ax, x, y);
  return {static_cast<int>(std::lround(p[0])), static_cast<int>(std::lround(height - p[1]))};
}

// Saves a grey 8-bit picture file whose rows, top row first, hold `rows`.
inline bool save_grey_picture(const std::string& file, const std::vector<std::vector<int>>& rows) {
  const int h = static_cast<int>(rows.size()), w = h ? static_cast<int>(rows[0].size()) : 0;
  QImage grey(w, h, QImage::Format_Grayscale8);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size() && c < static_cast<std::size_t>(w); ++c)
      grey.scanLine(static_cast<int>(r))[c] = static_cast<uchar>(rows[r][c]);
  return grey.save(QString::fromStdString(file));
}

// What the screen shows (the X server's pixels) in rectangle `r` of widget `w`.
inline QImage on_screen(const QWidget* w, const QRect& r) {
  const QPoint g = w->mapToGlobal(r.topLeft());
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, g.x(), g.y(), r.width(), r.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// Where a part of a scroll bar (an arrow, the trough on either side of the handle, the
// handle, the groove) lies as it is drawn, in the bar's own pixels: its rectangle, and the
// point `along` its length (0 its left or top end) through its middle.
inline QRect scrollbar_rect(const QScrollBar* b, QStyle::SubControl which) {
  QStyleOptionSlider opt;
  opt.initFrom(b);
  opt.subControls = QStyle::SC_All;
  opt.orientation = b->orientation();
  opt.minimum = b->minimum();
  opt.maximum = b->maximum();
  opt.sliderPosition = b->sliderPosition();
  opt.sliderValue = b->value();
  opt.singleStep = b->singleStep();
  opt.pageStep = b->pageStep();
  opt.upsideDown = b->invertedAppearance();
  if (b->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
  return b->style()->subControlRect(QStyle::CC_ScrollBar, &opt, which, b);
}
inline QPoint scrollbar_point(const QScrollBar* b, QStyle::SubControl which, double along = 0.5) {
  const QRect r = scrollbar_rect(b, which);
  if (b->orientation() == Qt::Vertical)
    return {r.center().x(), r.top() + static_cast<int>(std::lround(along * (r.height() - 1)))};
  return {r.left() + static_cast<int>(std::lround(along * (r.width() - 1))), r.center().y()};
}

// Pixels where two pictures of one size differ in shape: a pixel of one whose grey level
// lies 64 or more from every pixel of the other within two pixels of its place, either way
// round. The same text drawn by two paint engines differs in the shading and weight of glyph
// edges; a glyph sheared, mirrored or misplaced differs beyond them.
inline int shapes_apart(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  auto unmatched = [](const QImage& p, const QImage& q) {
    int n = 0;
    for (int y = 0; y < p.height(); ++y)
      for (int x = 0; x < p.width(); ++x) {
        const int g = qGray(p.pixel(x, y));
        bool match = false;
        for (int v = std::max(0, y - 2); v <= std::min(q.height() - 1, y + 2) && !match; ++v)
          for (int u = std::max(0, x - 2); u <= std::min(q.width() - 1, x + 2) && !match; ++u)
            match = std::abs(qGray(q.pixel(u, v)) - g) < 64;
        n += !match;
      }
    return n;
  };
  return unmatched(a, b) + unmatched(b, a);
}

// How closely the ink of one text on the screen follows its ink in a picture drawn for
// reference, -1 to 1: the correlation coefficient of the two pictures' ink, pixel by pixel,
// with the screen moved by up to a pixel each way to fit best. Ink is a pixel's grey-level
// distance from `bare`, the same place drawn without the text. Paint engines differ in stroke
// weight, which scales the ink, and may place a glyph a pixel apart; a sheared glyph scatters
// its ink over other pixels.
inline double ink_agreement(const QImage& screen, const QImage& drawn, const QImage& bare) {
  const int w = drawn.width(), h = drawn.height();
  auto ink = [&](const QImage& im, int x, int y) {
    return x >= 0 && x < w && y >= 0 && y < h ? std::abs(qGray(im.pixel(x, y)) - qGray(bare.pixel(x, y)))
                                              : 0;
  };
  auto correlation = [&](int sx, int sy) {
    double n = 0, ma = 0, mb = 0, ab = 0, aa = 0, bb = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double a = ink(screen, x + sx, y + sy), b = ink(drawn, x, y);
        n += 1, ma += a, mb += b, ab += a * b, aa += a * a, bb += b * b;
      }
    const double cov = ab - ma * mb / n, va = aa - ma * ma / n, vb = bb - mb * mb / n;
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : -1.0;
  };
  double best = -1;
  for (int sy = -1; sy <= 1; ++sy)
    for (int sx = -1; sx <= 1; ++sx) best = std::max(best, correlation(sx, sy));
  return best;
}

// The least agreement of a text on the screen that reads as in the picture: the windows' small
// texts agree 0.72 or more when whole on the screen, 0.53 or less when their glyphs are sheared.
inline constexpr double kTextReads = 0.65;

// The agreement (ink_agreement) of the screen with the view's picture for text `t`, around
// the box where the picture changes when the text is hidden. A frame drawn round the text is
// left out: it does not shear, and would hide what the glyphs do. -1 when the text draws
// nothing. Leaves the text as it was.
inline double text_agreement_on_screen(hg::Handle t) {
  AxesView* v = axes_view(hg::get(t, "Parent").scalar());
  if (!v) return -1;
  const QRect inside = v->rect() & QRect(-v->pos(), v->parentWidget()->size());
  const QImage screen = on_screen(v, inside);
  const QImage drawn = v->render_image(1.0).copy(inside).convertToFormat(QImage::Format_RGB32);
  const std::string visible = hg::get_string(t, "Visible");
  hg::set(t, "Visible", "off");
  const QImage bare = v->render_image(1.0).copy(inside).convertToFormat(QImage::Format_RGB32);
  hg::set(t, "Visible", visible);
  QRect box;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x)
      if (drawn.pixel(x, y) != bare.pixel(x, y)) box |= QRect(x, y, 1, 1);
  // A row of the box the text's ink fills nearly end to end: a frame's edge (a line or two
  // wide), as no line of glyphs is.
  auto edge = [&](int y) {
    int ink = 0;
    for (int x = box.left(); x <= box.right(); ++x) ink += drawn.pixel(x, y) != bare.pixel(x, y);
    return ink * 5 >= box.width() * 4;
  };
  bool framed = false;
  for (int i = 0; i < 2 && box.height() > 2 && edge(box.top()) && edge(box.bottom()); ++i, framed = true)
    box.adjust(1, 1, -1, -1);
  if (box.isEmpty()) return -1;
  if (!framed) box = box.adjusted(-1, -1, 1, 1) & screen.rect();  // room for ink a pixel off
  return ink_agreement(screen.copy(box), drawn.copy(box), bare.copy(box));
}

// The agreement (text_agreement_on_screen) of every shown text of figure `fig` that has
// something to say.
inline std::vector<double> text_agreements_on_screen(hg::Handle fig) {
  std::vector<double> agreements;
  for (const hg::Handle t : hg::findall(fig, {{"Type", rt::Value("text")}, {"Visible", rt::Value("on")}}))
    if (!hg::get(t, "String").isempty()) agreements.push_back(text_agreement_on_screen(t));
  return agreements;
}

// Whether every shown window is on the screen (exposed), a view's own native window within a
// widget included, minimised ones left out. Until its first expose a view has no GL context
// and draws nothing: its pictures would be blank.
inline bool windows_exposed() {
  for (const QWindow* w : QGuiApplication::allWindows())
    if (w->isVisible() && !(w->windowStates() & Qt::WindowMinimized) && !w->isExposed())
      return false;
  return true;
}

// Whether every shown top-level widget stands where its widget was put.
inline bool windows_placed() {
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowHandle() && w->windowHandle()->geometry() != w->geometry())
      return false;
  return true;
}

// Lets Qt deliver what is pending (showing, painting, posted events), as every window test
// waits before it looks. The X server exposes a window in its own time, and a window manager
// frames, moves or resizes it in its own: the events are processed until every shown window
// is exposed (for at most five seconds, as QTest waits for an expose) and stands where its
// widget was put (for at most a second: a manager may keep a window elsewhere).
inline void settle() {
  QElapsedTimer waited;
  waited.start();
  auto waiting = [&] {
    return (!windows_exposed() && waited.elapsed() < 5000) ||
           (!windows_placed() && waited.elapsed() < 1000);
  };
  do {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  } while (waiting() && (QTest::qWait(5), true));
}

// One QApplication per test program, with the program's own style, whichever fixture of the
// program runs first.
inline void ensure_application() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "graphics_qt_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives as long as the test program
  install_program_style();
  QApplication::setQuitOnLastWindowClosed(false);
}

class QtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_application(); }
  void SetUp() override {
    hg::reset();
    hg::set_error_sink([this](const std::string& m) { errors.push_back(m); });
    session = std::make_unique<Session>();
  }
  void TearDown() override {
    scope_.reset();
    session.reset();
    hg::reset();
    hg::set_error_sink([](const std::string&) {});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(errors.empty()) << errors.front();
  }

  // Lets Qt deliver what is pending, until the windows are on the screen (see settle()).
  static void settle() { hgqt::testing::settle(); }

  // Types `text` over what a field holds and presses Return, as a user does, then lets the
  // window follow.
  static void retype(QWidget* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
  }

  // Makes a figure's window the active one, so that focus changes inside it are delivered.
  bool activate(hg::Handle fig) const {
    QWidget* w = window(fig);
    w->activateWindow();
    return QTest::qWaitForWindowActive(w, 2000);
  }

  QWidget* window(hg::Handle fig) const { return session->window(fig); }

#ifdef GN_STAGE_DIR
  // Shows the window, waits until it is drawn and keeps its picture as
  // build/screenshots/<name>.png.
  QImage showandsave(hg::Handle fig, const std::string& name) {
    hg::set(fig, "Visible", "on");
    settle();
    QWidget* w = window(fig);
    EXPECT_NE(w, nullptr);
    if (!w) return {};
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
    settle();
    const std::filesystem::path dir =
        std::filesystem::path(GN_STAGE_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(dir);
    const QImage picture = w->grab().toImage();
    EXPECT_TRUE(picture.save(QString::fromStdString((dir / (name + ".png")).string())));
    return picture;
  }

  // Keeps what the screen shows of window `w` (the X server's pixels) as
  // build/screenshots/<name>.png.
  static void save_screen(const QWidget* w, const std::string& name) {
    const std::filesystem::path dir =
        std::filesystem::path(GN_STAGE_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(on_screen(w, w->rect()).save(QString::fromStdString((dir / (name + ".png")).string())));
  }
#endif

  // The newest figure tagged `tag`; 0 when there is none.
  static hg::Handle tagged_figure(const std::string& tag) {
    const std::vector<hg::Handle> f =
        hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}, {"Tag", rt::Value(tag)}});
    return f.empty() ? 0 : f.front();
  }
  // Runs `action` once the figure tagged `tag` is on the screen (looked for every 50 ms), so
  // that a test can drive a modal window that the call under test opens and waits for.
  void whenShown(const std::string& tag, std::function<void(hg::Handle)> action) {
    QTimer::singleShot(50, scope(), [this, tag, action] {
      const hg::Handle fig = tagged_figure(tag);
      if (fig && hg::get_string(fig, "Visible") == "on" && window(fig) && window(fig)->isVisible())
        action(fig);
      else
        whenShown(tag, action);
    });
  }
  QWidget* widget(hg::Handle h) const { return session->widget(h); }

  // The context of what a test leaves waiting on the event loop (a look for a window, a timer
  // that ends a wait a failed check left): it ends with the test. In a program that runs many
  // tests it would otherwise act in a later one, on objects already gone.
  QObject* scope() const {
    return scope_.get();
  }

  std::unique_ptr<Session> session;
  std::vector<std::string> errors;

 private:
  std::unique_ptr<QObject> scope_ = std::make_unique<QObject>();
};

}  // namespace hgqt::testing
