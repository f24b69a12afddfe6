// The main window's controls rewritten from its settings.
#include "app/controlsrefresh.hpp"

#include <gtest/gtest.h>

#include "app/app_testutil.hpp"
#include "app/mainwindow.hpp"
#include "config/towndb.hpp"
#include "platform/graphics/graphics.hpp"
#include "sunchart/slidersrefresh.hpp"

namespace {

// Covers the optional parts of the text: no town leaves out the brackets, and an altitude or north
// angle of 0 leaves out its line.
TEST(ControlsRefresh, TownAndLatitudeText) {
  struct Case {
    const char* ville;
    double latitude, altitude, north;
    const char* text;
  };
  // At -0.25 the degrees read 0, so the letter S alone shows the southern side. The minutes are
  // not padded: -10 gives 0' and not 00'. The angle 12.6 is rounded up to 13.
  for (const Case& c :
       {Case{"", 45.5, 0, 0, "45\u00b0 30' N"}, Case{"Lyon", 45.5, 0, 0, "Lyon (45\u00b0 30' N)"},
        Case{"", -10, 0, 12.6, "10\u00b0 0' S\nNorth: 13\u00b0"},
        Case{"Quito", -0.25, 2849.6, -3,
             "Quito (0\u00b0 15' S)\nAltitude: 2850 m\nNorth: -3\u00b0"}})
    EXPECT_EQ(gn::latitudevilletext(c.ville, c.latitude, c.altitude, c.north), c.text) << c.text;
}

// The rounding has to carry into the hour.
TEST(ControlsRefresh, SunriseTextRoundsToTheMinute) {
  struct Case {
    double h;
    const char* text;
  };
  // 5.999 hours are 5 hours and 59.94 minutes; the minutes round to 60, which must read 06:00 and
  // not 05:60.
  for (const Case& c :
       {Case{5.999, "06:00"}, Case{5.5, "05:30"}, Case{18.25, "18:15"}, Case{0, "00:00"}})
    EXPECT_EQ(gn::hourminutes(c.h), c.text) << c.h;
}

using Controls = gn::testing::MainWindowFixture;

// Runs the refresh on one window for several spacings, so a mark left over from the case before
// would show up as well.
TEST_F(Controls, GridSpacingMarkIgnoresTheSignOfAHiddenGrid) {
  struct Case {
    double g;
    const char* marked;  // "" for none
  };
  // The value 0.3 stands for 30 cm, for which no preset exists, so no item may be marked.
  for (const Case& c : {Case{0.5, "50.0"}, Case{-0.5, "50.0"}, Case{0.125, "12.5"},
                        Case{2, "200.0"}, Case{0.3, ""}}) {
    hg::setappdata(fig, "GridSize", c.g);
    gn::updatebuttons(fig);
    // The labels of all marked items are joined, so that two marks at once fail the comparison
    // just as a wrong one does.
    std::string marked;
    for (hg::Handle item : hg::handles_of(handles.field("preG")))
      if (hg::get_string(item, "Checked") == "on") marked += hg::get_string(item, "Label");
    EXPECT_EQ(marked, c.marked) << c.g;
  }
}

// Sets the window keys by hand, calls the refresh once and compares the controls, then changes the
// switches and refreshes again to see them go back.
TEST_F(Controls, ReadoutsAndSwitches) {
  hg::setappdata(fig, "Latitude", -33.0);
  hg::setappdata(fig, "ObjectColor", rt::Value::row({0.2, 0.4, 0.6}));
  hg::setappdata(fig, "ObjectHeight", 12.345);
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({1, 2, -1.5}));
  hg::setappdata(fig, "NoUpdates", 1.0);
  hg::setappdata(fig, "CameraMode", "on shoulder");
  // This type shares its label with the plain stereographic one but must leave the camera button
  // disabled.
  hg::setappdata(fig, "ProjectionType", "stereography2");
  gn::updatebuttons(fig);
  EXPECT_EQ(hg::get(tagged("latitudeslider"), "Value"), rt::Value(-33.0));
  for (const char* p : {"BackgroundColor", "ForegroundColor"})
    EXPECT_EQ(hg::get(tagged("objectcolor"), p), rt::Value::row({0.2, 0.4, 0.6})) << p;
  // Both read-outs are padded to eight characters before the unit, hence the leading blanks.
  EXPECT_EQ(text("objectheight"), "   12.35 [m]");
  EXPECT_EQ(text("Zposition"), "   -1.50 [m]");
  EXPECT_EQ(hg::get_string(tagged("updates"), "TooltipString"), "No updates");
  EXPECT_EQ(text("projection"), "Stereographic");
  EXPECT_EQ(text("cameramode"), "on shoulder");
  EXPECT_EQ(hg::get_string(tagged("cameramode"), "Enable"), "off");

  // The picture of the switched-off state is kept, to be compared with the one shown after
  // switching on.
  const rt::Value gray = hg::get(tagged("updates"), "CData");
  hg::setappdata(fig, "NoUpdates", 0.0);
  // Capitals check that the camera button is enabled whatever the case of the type.
  hg::setappdata(fig, "ProjectionType", "STEREOGRAPHY");
  gn::updatebuttons(fig);
  EXPECT_EQ(hg::get_string(tagged("updates"), "TooltipString"), "Updates shadows and masks");
  EXPECT_NE(hg::get(tagged("updates"), "CData"), gray);
  EXPECT_EQ(hg::get_string(tagged("cameramode"), "Enable"), "on");
  // The camera button was enabled just before, so the first of these types has to disable it
  // again.
  for (const auto& [type, label] :
       {std::pair{"equivalent", "Equivalent"}, {"orthographic", "Orthographic"}}) {
    hg::setappdata(fig, "ProjectionType", type);
    gn::updatebuttons(fig);
    EXPECT_EQ(text("projection"), label);
    EXPECT_EQ(hg::get_string(tagged("cameramode"), "Enable"), "off");
  }
}

// At latitude 0 with tauS at 0 the day lasts twelve hours, from 06:00 to 18:00. The blank at the
// end of both strings is part of the expected text.
TEST_F(Controls, SunriseAndSunsetLines) {
  hg::setappdata(fig, "Latitude", 0.0);
  hg::setappdata(fig, "tauS", 0.0);
  gn::updatesliders(fig);
  EXPECT_EQ(hg::get(tagged("AubeCrepuscule"), "String").cellstr_items(),
            (std::vector<std::string>{"Sunrise at 06:00 ", "Sunset at 18:00 "}));
}

TEST_F(Controls, SunNeverSettingLeavesNoSunriseText) {
  // Midsummer at 80 N: the sun stays up all day.
  hg::setappdata(fig, "Latitude", 80.0);
  // Beyond 90 - 23.44 = 66.56 degrees north the midsummer sun does not set, and 80 lies well past
  // that.
  hg::setappdata(fig, "tauS", 23.44);
  gn::updatesliders(fig);
  EXPECT_TRUE(hg::get(tagged("AubeCrepuscule"), "String").isempty());
  // With no sunrise or sunset to limit it, the time slider spans the full circle from -180 to 180.
  EXPECT_EQ(hg::get(tagged("timeslider"), "Min"), rt::Value(-180.0));
  EXPECT_EQ(hg::get(tagged("timeslider"), "Max"), rt::Value(180.0));
}

// For the sun it is enough that the marker moves when sigmaS changes; the exact chart point is not
// checked here.
TEST_F(Controls, MarkersFollowTheSunStateAndTheViewPointSettings) {
  hg::setappdata(fig, "Latitude", 45.0);
  hg::setappdata(fig, "tauS", 0.0);
  hg::setappdata(fig, "sigmaS", 0.0);
  gn::updatepositionsolaire(fig);
  const double x0 = hg::get(tagged("sun"), "XData").scalar();
  hg::setappdata(fig, "sigmaS", 30.0);
  gn::updatepositionsolaire(fig);
  EXPECT_NE(hg::get(tagged("sun"), "XData").scalar(), x0);

  hg::setappdata(fig, "ViewPointColor", rt::Value::row({1, 0, 0}));
  hg::setappdata(fig, "ViewPointSize", 14.0);
  // On a black background the edge of the marker has to turn white, the colour that stands out
  // from it.
  hg::setappdata(fig, "BackGroundColor", rt::Value::row({0, 0, 0}));
  gn::updateviewpoint(fig);
  const hg::Handle vp = tagged("viewpoint");
  EXPECT_EQ(hg::get(vp, "MarkerFaceColor"), rt::Value::row({1, 0, 0}));
  EXPECT_EQ(hg::get(vp, "MarkerSize"), rt::Value(14.0));
  EXPECT_EQ(hg::get(vp, "MarkerEdgeColor"), rt::Value::row({1, 1, 1}));
}

// Eleven towns or more are needed, or the test could not tell the last ten from the whole list.
TEST_F(Controls, RecentTownsAreTheLastTenOnce) {
  const std::vector<std::string> all = gn::loadtowndb().town;
  ASSERT_GT(all.size(), 10u);
  gn::listoftowns(fig);  // a second time: the items are replaced, not added
  const hg::Handle menu = hg::get(tagged("latitudeT"), "UIContextMenu").scalar();
  std::vector<hg::Handle> items = hg::findall(menu, {{"Tag", rt::Value("preTOWN")}});
  std::reverse(items.begin(), items.end());  // findall lists the newest first
  ASSERT_EQ(items.size(), 10u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // With 25 towns the first item must be the town at index 15 and the last the one at 24.
    EXPECT_EQ(hg::get_string(items[i], "Label"), all[all.size() - 10 + i]);
    EXPECT_EQ(hg::get_string(items[i], "Separator"), i == 0 ? "on" : "off");
    EXPECT_EQ(hg::get_string(items[i], "Callback"), "gnomara('Set')");
  }
}

// The altitude of 0 must leave no line between the latitude and the north angle. The quarter in
// 45.75 reads as 45 minutes.
TEST_F(Controls, LatitudeReadoutOfTheWindow) {
  hg::setappdata(fig, "Ville", "Lyon");
  hg::setappdata(fig, "Latitude", 45.75);
  hg::setappdata(fig, "Altitude", 0.0);
  hg::setappdata(fig, "NorthAngle", 12.6);
  gn::updatelatitudeville(fig);
  EXPECT_EQ(text("LatitudeVille"), "Lyon (45\u00b0 45' N)\nNorth: 13\u00b0");
}

}  // namespace
