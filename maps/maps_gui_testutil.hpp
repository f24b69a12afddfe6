// The Qt fixture of the maps' window tests: a main window shown on screen and its picture
// kept in build/screenshots.
#pragma once

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_gui_testutil.hpp"
#include "app/dispatcher.hpp"
#include "platform/graphics/graphics.hpp"

namespace gn::testing {

// The picture's pixel of the plan point (x, y), the plot box filling the axes.
inline QPoint pixelof(hg::Handle ax, double x, double y, int height) {
  const hg::Rect p = hg::pixel_position(ax);
  const std::vector<double> xl = hg::get(ax, "XLim").to_doubles(),
                            yl = hg::get(ax, "YLim").to_doubles();
  const double px = p[0] + (x - xl[0]) / (xl[1] - xl[0]) * p[2];
  const double py = p[1] + (y - yl[0]) / (yl[1] - yl[0]) * p[3];
  return {static_cast<int>(std::lround(px)), static_cast<int>(std::lround(height - py))};
}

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
