/*
 * Checks which parts of the sun chart are on view, and which controls are live, for given display
 * keys. Every test starts from a window whose chart generatets() has just drawn with the default
 * keys. The tests that change keys then call updatestereo() for the chart's groups or updatesun()
 * for the marker, read-outs and sliders. Results are read from the graphics objects themselves,
 * found by tag or through the StereoHandles cell.
 */
#include "sunchart/chartdisplay.hpp"

#include <gtest/gtest.h>

#include "platform/graphics/testing/headless_app.hpp"
#include "sunchart/chartwindow_testutil.hpp"
#include "sunchart/projectionswitch.hpp"

namespace {

// The order of the members matters: app is built before hfig and destroyed after it, so the window
// is made while the headless application exists.
class ChartDisplay : public ::testing::Test {
 protected:
  void SetUp() override { gn::generatets(hfig); }
  hg::HeadlessApp app;
  hg::Handle hfig = gn::testing::chartwindow();

  // Sums up a group in one word: the value its members share, or "mixed" as soon as two differ. A
  // group without members gives an empty string, which matches neither "on" nor "off" and so fails
  // the comparison.
  std::string visible(std::size_t group) {
    const rt::Value c = hg::getappdata(hfig, "StereoHandles");
    std::string s;
    for (hg::Handle h : hg::handles_of(c.cell_at(group))) {
      const std::string v = hg::get_string(h, "Visible");
      if (s.empty())
        s = v;
      else if (s != v)
        return "mixed";
    }
    return s;
  }
  // Visibility of the six groups, in their order.
  std::vector<std::string> groups() {
    std::vector<std::string> v;
    for (std::size_t g = 0; g < 6; ++g) v.push_back(visible(g));
    return v;
  }
  std::string shown(const char* tag) { return hg::get_string(app.byTag(tag), "Visible"); }
};

TEST_F(ChartDisplay, DefaultFlagsShowPathsAndHoursOnly) {
  EXPECT_EQ(groups(), (std::vector<std::string>{"off", "on", "off", "off", "on", "on"}));
  EXPECT_EQ(shown("Nord"), "on");
  EXPECT_EQ(shown("NordSud"), "on");
  const rt::Value c = hg::getappdata(hfig, "StereoHandles");
  EXPECT_EQ(hg::get_double(hg::handles_of(c.cell_at(5)).front(), "FontSize"), 6);
}

// StereoShowTimeLabels keeps its default of 1 and the date labels are switched on, yet both must
// stay hidden once the paths are off. The first group follows StereoShowParallelExtent and does
// not depend on the paths.
TEST_F(ChartDisplay, LabelsShowOnlyWithThePaths) {
  hg::setappdata(hfig, "StereoShowSunTrajectories", 0);
  hg::setappdata(hfig, "StereoShowDateLabels", 1);
  hg::setappdata(hfig, "StereoShowParallelExtent", 1);
  hg::setappdata(hfig, "StereoShowCardinalPoints", 0);
  gn::updatestereo(hfig);
  EXPECT_EQ(groups(), (std::vector<std::string>{"on", "off", "off", "off", "off", "off"}));
  EXPECT_EQ(shown("Ouest"), "off");
}

TEST_F(ChartDisplay, OtherProjectionsHideTheSunAndItsPaths) {
  hg::setappdata(hfig, "ProjectionType", rt::Value("equivalent"));
  // Differs from the 6 the chart was drawn with, so a size applied by mistake would show in the
  // FontSize check below.
  hg::setappdata(hfig, "StereoLabelFontsize", 12);
  gn::updatestereo(hfig);
  gn::updatesun(hfig);
  EXPECT_EQ(shown("sun"), "off");
  EXPECT_EQ(groups(), std::vector<std::string>(6, "off"));
  EXPECT_EQ(shown("Nord"), "on");
  const rt::Value c = hg::getappdata(hfig, "StereoHandles");
  EXPECT_EQ(hg::get_double(hg::handles_of(c.cell_at(5)).front(), "FontSize"), 6)
      << "label size applies in the stereographic projection only";
  EXPECT_EQ(hg::get_string(app.byTag("dateslider"), "Enable"), "off");
  EXPECT_EQ(shown("shadows2D"), "off");
}

TEST_F(ChartDisplay, OnlyTheThreeOtherProjectionsHideTheSunAndNamesIgnoreCase) {
  struct Case {
    const char* type;
    bool sun_shown;  // the marker and its paths
    bool sun_live;   // read-outs, sliders and shadows
  };
  // The last two rows are names that match no projection: they keep the marker and its paths but
  // lose the read-outs and sliders, so the two flags cannot be merged into one.
  for (const Case& c : {Case{"stereography", true, true},
                        {"Stereography", true, true},
                        {"STEREOGRAPHY", true, true},
                        {"stereography2", false, false},
                        {"Equivalent", false, false},
                        {"ORTHOGRAPHIC", false, false},
                        {"isochronal", true, false},
                        {"", true, false}}) {
    hg::setappdata(hfig, "ProjectionType", rt::Value(c.type));
    // Set again for each row, so that a result depends on the projection name alone.
    hg::setappdata(hfig, "ActiveSun", 1);
    gn::updatestereo(hfig);
    gn::updatesun(hfig);
    EXPECT_EQ(shown("sun"), c.sun_shown ? "on" : "off") << c.type;
    EXPECT_EQ(visible(1), c.sun_shown ? "on" : "off") << c.type;
    EXPECT_EQ(shown("DateHeure"), c.sun_live ? "on" : "off") << c.type;
    EXPECT_EQ(hg::get_string(app.byTag("dateslider"), "Enable"), c.sun_live ? "on" : "off")
        << c.type;
  }
}

TEST_F(ChartDisplay, AnInactiveSunIsGreyAndItsControlsOff) {
  hg::setappdata(hfig, "ActiveSun", 0);
  gn::updatesun(hfig);
  EXPECT_EQ(shown("sun"), "on");
  EXPECT_EQ(hg::get(app.byTag("sun"), "MarkerFaceColor"), rt::Value::row({0.5, 0.5, 0.5}));
  for (const char* tag : {"AubeCrepuscule", "DateHeure", "AnglesSolaires", "SSolidshadows3D"})
    EXPECT_EQ(shown(tag), "off") << tag;
  for (const char* tag : {"dateT", "timeT", "dateslider", "timeslider"})
    EXPECT_EQ(hg::get_string(app.byTag(tag), "Enable"), "off") << tag;
  EXPECT_EQ(hg::get_string(app.byTag("timeT"), "HitTest"), "off");

  hg::setappdata(hfig, "ActiveSun", 1);
  // Called without a window, the update must still reach this one, which chartwindow() made the
  // root's CurrentFigure.
  gn::updatesun();
  EXPECT_EQ(hg::get(app.byTag("sun"), "MarkerFaceColor"), rt::Value::row({1, 1, 0}));
  EXPECT_EQ(shown("DateHeure"), "on");
  EXPECT_EQ(hg::get_string(app.byTag("timeslider"), "Enable"), "on");
}

}  // namespace
