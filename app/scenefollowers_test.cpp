#include "app/scenefollowers.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/app_testutil.hpp"
#include "scene/sceneevents.hpp"
#include "sunchart/projectionswitch.hpp"

namespace {

using Followers = gn::testing::MainWindowFixture;

// The main window's controls follow what its window features announce.
TEST_F(Followers, TheControlsOfAMainWindowFollowTheSettingsAndTheSite) {
  gn::changeprojection(fig, "equivalent");
  EXPECT_EQ(text("projection"), "Equivalent");

  hg::setappdata(fig, "Altitude", rt::Value(1201.0));
  EXPECT_EQ(text("LatitudeVille").find("Altitude"), std::string::npos);
  gn::SceneEvents::of(fig).sitechanged();
  EXPECT_NE(text("LatitudeVille").find("Altitude: 1201 m"), std::string::npos);
}

}  // namespace
