// Window tests of the main window: the Qt test fixture with the installation folder of the
// build and per-user configuration files created in a private folder, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "app/dispatcher.hpp"
#include "config/envguard_testutil.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/qt/qtfixture.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/filechoosers.hpp"

namespace gn::testing {

// A click of the left button (a double click with `twice`) on the drawing area `area` of a
// window at the data point (x, y) of its plan axes, the pointer moved there first.
inline void clickplan(QWidget* area, hg::Handle plan, double x, double y, bool twice = false) {
  const std::array<double, 4> p = hg::data_to_pixels(plan, x, y);
  const QPoint at(static_cast<int>(p[0]) - 1, area->height() - static_cast<int>(p[1]));
  QTest::mouseMove(area, at);
  QTest::mouseClick(area, Qt::LeftButton, {}, at);
  // The second press of a double click is the one Qt reports as the double click.
  if (twice) QTest::mouseDClick(area, Qt::LeftButton, {}, at);
}

struct MainWindowQtTest : hgqt::testing::QtTest {
  EnvGuard env;
  std::filesystem::path home;

  void SetUp() override {
    QtTest::SetUp();
    std::string tmpl = (std::filesystem::temp_directory_path() / "gnomara-gui-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    home = tmpl;
    env.set("GNOMARA", GN_STAGE_DIR).set("APPDATA", home.string());
    ASSERT_EQ(createconfiggnomara(), 0);
  }
  void TearDown() override {
    QtTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
  // Once the next message box is on the screen: runs `first`, keeps the box's lines joined by
  // blanks in `text` and closes the box.
  void readBox(std::string& text, std::function<void()> first = {}) {
    whenShown("", [&text, first](hg::Handle box) {
      if (first) first();
      const std::vector<hg::Handle> lines = hg::findall(box, {{"Tag", rt::Value("MessageBox")}});
      text = lines.empty() ? "(not a message box)" : boxtext(lines.front());
      hg::delete_object(box);
    });
  }
};

// The same with the editor's dispatcher registered; the file dialogs a test answers are given
// back to the platform afterwards.
struct DispatchedQtTest : MainWindowQtTest {
  void SetUp() override {
    MainWindowQtTest::SetUp();
    register_gnomara();
  }
  void TearDown() override {
    set_file_dialog_hooks({});
    MainWindowQtTest::TearDown();
  }
};

}  // namespace gn::testing
