// A main window for the shadow and mask tests, with helpers that build its scene through the
// scene functions and read the patches they draw.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "app/app_testutil.hpp"
#include "app/mainwindow.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/prism.hpp"
#include "scene/verticalpanel.hpp"
#include "ui/appdata.hpp"

namespace gn::testing {

struct MapsWindowTest : MainWindowTest {
  hg::Handle hfig = 0;

  void SetUp() override {
    MainWindowTest::SetUp();
    hfig = createmainwindow();
  }

  // The newest object patch of the plan view with this tag.
  hg::Handle newest(const char* kind) const {
    const hg::Handle ax2 = getappdata1(hfig, "axes2D").scalar();
    return hg::findobj(ax2, {{"Tag", rt::Value(kind)}}).at(0);
  }
  hg::Handle prism(std::initializer_list<std::initializer_list<double>> outline) {
    createprism(hfig, rt::Matrix(outline).to_value());
    return newest("Prism");
  }
  hg::Handle wall(double x1, double y1, double x2, double y2) {
    createverticalpanel(hfig, rt::Matrix({{x1, y1}, {x2, y2}}).to_value());
    return newest("Vpanel");
  }
  hg::Handle patch(const char* field) const {
    return getfield1(getappdata1(hfig, "handles"), field).scalar();
  }
  rt::Matrix data(const char* field, const char* property) const {
    return rt::Matrix::from_value(hg::get(patch(field), property));
  }
  void sun(double x, double y, double z) {
    hg::setappdata(hfig, "directionS", rt::Value::row({x, y, z}));
  }
};

}  // namespace gn::testing
