#include "app/scenefollowers.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/app_testutil.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"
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

// Objects made while a fit waits leave the 3D view as it was; it is fitted once to all of
// them when the wait ends, unless an error ends it.
TEST_F(Followers, TheFitOfThe3DViewWaitsForTheObjectsMadeInBulk) {
  const hg::Handle ax3 = hg::getappdata(fig, "axes3D").scalar();
  const auto square = [](double x) {
    return rt::Matrix({{x, 0}, {x + 4, 0}, {x + 4, 4}, {x, 4}}).to_value();
  };
  hg::setappdata(fig, "NoUpdates", rt::Value(1.0));  // no shadows nor masks to wait for
  const rt::Value before = hg::get(ax3, "XLim");
  {
    const gn::RefitOnce fit(fig);
    gn::createprism(fig, square(0));
    gn::createprism(fig, square(100));
    EXPECT_EQ(hg::get(ax3, "XLim"), before);
  }
  const rt::Value after = hg::get(ax3, "XLim");
  EXPECT_LT(after[0], 0.5);
  EXPECT_GT(after[1], 103.5);

  try {
    const gn::RefitOnce fit(fig);
    gn::createprism(fig, square(1000));
    throw std::runtime_error("stopped");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(hg::get(ax3, "XLim"), after);
  gn::createprism(fig, square(2000));  // no wait left behind
  EXPECT_GT(hg::get(ax3, "XLim")[1], 2003.5);
}

}  // namespace
