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
#include "platform/graphics/qt/qtfixture.hpp"

namespace gn::testing {

using hgqt::testing::pixelof;

struct MapsGuiTest : MainWindowQtTest {
  void SetUp() override {
    MainWindowQtTest::SetUp();
    register_gnomara();
  }
};

}  // namespace gn::testing
