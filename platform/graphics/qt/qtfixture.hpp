// The fixture of the Qt window tests: one QApplication per test program, a fresh model and a
// session realizing it, callback errors collected, and helpers to look at the windows.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/graphics/qt/style.hpp"

namespace hgqt::testing {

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
    session.reset();
    hg::reset();
    hg::set_error_sink([](const std::string&) {});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(errors.empty()) << errors.front();
  }

  // Lets Qt deliver what is pending (showing, painting, posted events).
  static void settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }

  // Makes a figure's window the active one, so that focus changes inside it are delivered.
  bool activate(hg::Handle fig) const {
    QWidget* w = window(fig);
    w->activateWindow();
    return QTest::qWaitForWindowActive(w, 2000);
  }

  QWidget* window(hg::Handle fig) const { return session->window(fig); }

  // The newest figure tagged `tag`; 0 when there is none.
  static hg::Handle tagged_figure(const std::string& tag) {
    const std::vector<hg::Handle> f =
        hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}, {"Tag", rt::Value(tag)}});
    return f.empty() ? 0 : f.front();
  }
  // Runs `action` once the figure tagged `tag` is on the screen (looked for every 50 ms), so
  // that a test can drive a modal window that the call under test opens and waits for.
  void whenShown(const std::string& tag, std::function<void(hg::Handle)> action) {
    QTimer::singleShot(50, [this, tag, action] {
      const hg::Handle fig = tagged_figure(tag);
      if (fig && hg::get_string(fig, "Visible") == "on" && window(fig) && window(fig)->isVisible())
        action(fig);
      else
        whenShown(tag, action);
    });
  }
  QWidget* widget(hg::Handle h) const { return session->widget(h); }

  std::unique_ptr<Session> session;
  std::vector<std::string> errors;
};

}  // namespace hgqt::testing
