// Window tests of the main window: the Qt test fixture with the installation folder of the
// build and per-user configuration files created in a private folder, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "config/envguard_testutil.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/qt/qtfixture.hpp"

namespace gn::testing {

struct MainWindowQtTest : hgqt::testing::QtTest {
  EnvGuard env;
  std::filesystem::path home;

  void SetUp() override {
    QtTest::SetUp();
    char tmpl[] = "/tmp/gnomara-gui-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home = tmpl;
    env.set("GNOMARA", GN_STAGE_DIR).set("APPDATA", home.string());
    ASSERT_EQ(createconfiggnomara(), 0);
  }
  void TearDown() override {
    QtTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
};

}  // namespace gn::testing
