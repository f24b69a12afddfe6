// The Qt fixture of the maps' window tests: a main window shown on screen (its picture kept in
// build/screenshots by the fixture's showandsave).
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
};

}  // namespace gn::testing
