// The Qt fixture of the maps' window tests: a main window shown on screen and its picture
// kept in build/screenshots.
#pragma once

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <string>

#include "app/app_gui_testutil.hpp"
#include "app/dispatcher.hpp"
#include "platform/graphics/graphics.hpp"

namespace gn::testing {

struct MapsGuiTest : MainWindowQtTest {
  void SetUp() override {
    MainWindowQtTest::SetUp();
    register_gnomara();
  }
  // Shows the window, waits until it is drawn and saves its picture as <name>.png.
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
};

}  // namespace gn::testing
