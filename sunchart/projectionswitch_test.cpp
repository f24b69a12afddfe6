/*
 * Tests the projection cycle as a plain function, then both forms of the switch and the rebuild of
 * the sun paths on a headless chart window. Each fixture test starts from a new window, and
 * press() runs the cycling form while capturing what it prints. Results are read back from window
 * keys and from the properties of tagged objects.
 */
#include "sunchart/projectionswitch.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/testing/headless_app.hpp"
#include "solar/chartgeometry.hpp"
#include "sunchart/chartwindow_testutil.hpp"

namespace {

TEST(ProjectionCycle, NextType) {
  struct Case {
    const char* from;
    const char* to;
  };
  // The comparison is case-sensitive, so "Stereography" and the empty name match no entry and are
  // followed by the second one.
  for (const Case& c : {Case{"stereography", "equivalent"},
                        {"equivalent", "orthographic"},
                        {"orthographic", "stereography"},
                        {"stereography2", "equivalent"},
                        {"Stereography", "equivalent"},
                        {"", "equivalent"}})
    EXPECT_EQ(gn::nextprojection(c.from), c.to) << c.from;
}

class ProjectionSwitch : public ::testing::Test {
 protected:
  // Declared before hfig, so it is constructed first and outlives the use of the window.
  hg::HeadlessApp app;
  hg::Handle hfig = gn::testing::chartwindow();

  std::string projection() { return hg::getappdata(hfig, "ProjectionType").str(); }
  std::string title() {
    return hg::getappdata(hfig, "ColorBarProperties").field("ColorBarTitle").str();
  }
  std::string press() {
    ::testing::internal::CaptureStdout();
    gn::changeprojection(hfig);
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(ProjectionSwitch, ThreePressesComeBackToTheFirstType) {
  EXPECT_EQ(press(), "Projection: equivalent\n");
  EXPECT_EQ(title(), "%");
  EXPECT_EQ(press(), "Projection: orthographic\n");
  EXPECT_EQ(press(), "Projection: stereography\n");
  EXPECT_EQ(projection(), "stereography");
  EXPECT_EQ(title(), "hours");
  EXPECT_EQ(hg::get_string(app.byTag("sun"), "Visible"), "on");
}

TEST_F(ProjectionSwitch, ATypeOutsideTheCycleGoesOnAsFromStereography) {
  // The named form stores a name outside the cycle unchanged, which gives the next press an
  // unknown starting point.
  gn::changeprojection(hfig, "stereography2");
  EXPECT_EQ(press(), "Projection: equivalent\n");
  EXPECT_EQ(projection(), "equivalent");
}

TEST_F(ProjectionSwitch, ANamedTypeIsSetSilently) {
  ::testing::internal::CaptureStdout();
  gn::changeprojection(hfig, "orthographic");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(projection(), "orthographic");
  EXPECT_EQ(title(), "%");
  EXPECT_EQ(hg::get_string(app.byTag("sun"), "Visible"), "off");
  EXPECT_EQ(hg::get_string(app.byTag("dateslider"), "Enable"), "off");

  // A map type other than 1 selects the energy unit, but only under "stereography"; the other
  // types keep "%".
  hg::setappdata(hfig, "IsochronalMapType", 2);
  gn::changeprojection(hfig, "stereography");
  EXPECT_EQ(title(), "kWh/m²");
}

TEST_F(ProjectionSwitch, SunPathsAndSunRegionFollowTheLatitude) {
  for (double lat : {45.0, 90.0, -90.0}) {
    hg::setappdata(hfig, "Latitude", lat);
    gn::generatets(hfig);
    const rt::Value groups = hg::getappdata(hfig, "StereoHandles");
    ASSERT_TRUE(groups.is_cell());
    ASSERT_EQ(groups.numel(), 6u);
    std::size_t n = 0;
    for (std::size_t k = 0; k < 6; ++k)
      for (hg::Handle h : hg::handles_of(groups.cell_at(k))) {
        EXPECT_TRUE(hg::ishandle(h)) << lat;
        ++n;
      }
    // Equal counts show that the redraw left no path of the previous latitude in the figure and
    // that none is missing from StereoHandles.
    EXPECT_EQ(hg::findall(hfig, {{"Tag", "trajectoiresSolaires"}}).size(), n) << lat;
    const gn::SunRegion r = gn::positionslimites(lat);
    EXPECT_EQ(hg::getappdata(hfig, "xlimS"), rt::Value::row(r.xlim)) << lat;
    EXPECT_EQ(hg::getappdata(hfig, "ylimS"), rt::Value::row(r.ylim)) << lat;
  }
}

}  // namespace
