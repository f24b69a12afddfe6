// Test support for the main window: the installation folder of the build (icon library and
// tools), per-user configuration files created silently in the fixture's private home, and
// the dispatcher registered.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dispatcher.hpp"
#include "app/mainwindow.hpp"
#include "config/envguard_testutil.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"

namespace gn::testing {

struct MainWindowTest : ::testing::Test {
  hg::HeadlessApp app;
  EnvGuard env;

  void SetUp() override {
    env.set("GNOMARA", GN_STAGE_DIR);
    ASSERT_EQ(createconfiggnomara(), 0);
    register_gnomara();
  }

  // The figures tagged as main windows, newest first.
  static std::vector<hg::Handle> mainwindows() {
    return hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}});
  }
};

// A main window made for the test, with its table of tagged objects.
struct MainWindowFixture : MainWindowTest {
  hg::Handle fig = 0;
  rt::Value handles;

  void SetUp() override {
    MainWindowTest::SetUp();
    fig = createmainwindow();
    handles = hg::getappdata(fig, "handles");
  }
  hg::Handle tagged(const char* tag) const { return handles.field(tag).scalar(); }
  std::string text(const char* tag) const { return hg::get_string(tagged(tag), "String"); }
};

}  // namespace gn::testing
