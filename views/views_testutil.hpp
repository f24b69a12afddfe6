// Test support of the separate views: a real main window whose keys open them, and its plan
// windows and sky-chart windows found by tag.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "app/app_testutil.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/verticalpanel.hpp"

namespace gn::testing {

struct ViewsTest : MainWindowFixture {
  static std::vector<hg::Handle> windows(const char* tag) {
    return hg::findall(hg::kRoot, {{"Tag", rt::Value(tag)}});
  }
  // The one window the key opened.
  hg::Handle opened(int key, const char* tag) {
    const std::size_t before = windows(tag).size();
    app.key(fig, key);
    const std::vector<hg::Handle> w = windows(tag);
    EXPECT_EQ(w.size(), before + 1);
    return w.empty() ? NAN : w.front();
  }
  hg::Handle planwindow() { return opened('2', "Gnomara2D"); }
  hg::Handle skychart() { return opened('1', "Gnomara1D"); }

  // Objects drawn in the main window with its view point far above them, so that no sky
  // mask needs computing.
  void withoutmasks() { hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4})); }
  void hpanel(std::initializer_list<std::initializer_list<double>> P) {
    withoutmasks();
    createhorizontalpanel(fig, rt::Matrix(P).to_value());
  }
  void vpanel(std::initializer_list<std::initializer_list<double>> P) {
    withoutmasks();
    createverticalpanel(fig, rt::Matrix(P).to_value());
  }
  static hg::Handle axes2d(hg::Handle w) { return hg::getappdata(w, "axes2D").scalar(); }
  static std::vector<hg::Handle> tagged(hg::Handle ax, const char* tag) {
    return hg::findall(ax, {{"Tag", rt::Value(tag)}});
  }
};

}  // namespace gn::testing
