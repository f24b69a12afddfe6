// The map type of a window: sunny hours or energy, totals or means per day, in a 3D window
// and in the main window.
#include "view3d/maptype3d.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "colormaps/colorbar.hpp"
#include "scene/mapperiod.hpp"
#include "scene/scenetriangles.hpp"
#include "ui/appdata.hpp"
#include "view3d/view3d_testutil.hpp"
#include "view3d/window3d.hpp"

namespace {

using gn::testing::View3DTest;

// The hours run from 0 to 24, so the record spans whole days and only the dates and OneDayPeriod
// vary between cases.
rt::Value period(double d1, double d2) {
  rt::Value p = rt::Value::structure();
  p.set_field("date1", rt::Value(d1));
  p.set_field("date2", rt::Value(d2));
  p.set_field("hour1", rt::Value(0.0));
  p.set_field("hour2", rt::Value(24.0));
  return p;
}

// With equal dates OneDayPeriod alone gives the count: 182 to 182 with 7 is seven days. With
// OneDayPeriod 0, dates 10 to 19 count both ends, 19 - 10 + 1 = 10, while 0 to 365 must stay at
// 365.
TEST(MapDays, OneDayPeriodOrTheDatesGiveTheNumberOfDays) {
  struct Case {
    double oneday, d1, d2, nbj;
  };
  const hg::HeadlessApp app;
  const hg::Handle fig = hg::figure({{"Visible", "off"}});
  for (const Case& c : {Case{7, 182, 182, 7},
                        {1, 182, 182, 1},
                        {0, 0, 365, 365},  // a whole year, not 366
                        {0, 10, 19, 10},
                        {3, 100, 105, 8},
                        {0.5, 1, 30, 1}}) {
    SCOPED_TRACE(c.oneday);
    hg::setappdata(fig, "Period", period(c.d1, c.d2));
    hg::setappdata(fig, "OneDayPeriod", rt::Value(c.oneday));
    EXPECT_EQ(gn::perioddays(fig), c.nbj);
  }
}

// A 3D window of a main window whose horizontal mesh holds hours 0, 1, 2, ... and energy ten
// times as much, over a period of seven days.
struct MapType : View3DTest {
  gn::testing::SceneWindow w;
  // The 3D window under test and its Hmesh patch; both stay NAN until SetUp has opened the window.
  hg::Handle fig = NAN, mesh = NAN;
  std::vector<double> hours, energy;
  // The energy record, the period and the map time are all stored on the main window before
  // gnomara3d() opens the 3D window, because the tests see their effect through that second
  // window.
  void SetUp() override {
    View3DTest::SetUp();
    w = gn::testing::makemodelwindow();
    gn::testing::everykind(w.fig);
    for (hg::Handle h : gn::testing::planobjects(w.fig))
      if (hg::getappdata(h, "type").str() == "Hmesh") {
        hours = hg::getappdata(h, "cdata1").to_doubles();
        energy = hours;
        // The factor ten makes the two records differ at every vertex but the first, which is 0 in
        // both, so colours taken from the wrong record fail the comparison.
        for (double& e : energy) e *= 10;
        hg::setappdata(h, "cdata2", rt::Value::column(energy));
      }
    hg::setappdata(w.fig, "Period", period(182, 182));
    hg::setappdata(w.fig, "OneDayPeriod", rt::Value(7.0));
    hg::setappdata(w.fig, "IsochronalMapTime", rt::Value(14.25));
    // gnomara3d() takes no window argument, so the main window is made the current one first.
    hg::figure(w.fig);
    gn::gnomara3d();
    fig = windows3d().front();
    mesh = tagged(fig, "Hmesh").front();
  }
  // The values at the corners of the faces, face after face.
  std::vector<double> corners(const std::vector<double>& v, double divide) const {
    const rt::Matrix tri = rt::Matrix::from_value(hg::getappdata(mesh, "tri"));
    std::vector<double> out;
    // tri numbers its vertices from 1, hence the - 1: a face (3, 1, 2) yields v[2], v[0], v[1],
    // each divided by `divide`.
    for (std::size_t f = 0; f < tri.rows; ++f)
      for (std::size_t k = 0; k < 3; ++k) out.push_back(v[std::size_t(tri(f, k)) - 1] / divide);
    return out;
  }
  // Runs changemaptype on the 3D window and returns what it printed, so a test can also check that
  // nothing was printed.
  std::string change(double type, double mean) const {
    ::testing::internal::CaptureStdout();
    gn::changemaptype(fig, type, mean);
    return ::testing::internal::GetCapturedStdout();
  }
  rt::Value colorbar(const char* field) const {
    return hg::getappdata(fig, "ColorBarProperties").field(field);
  }
};

TEST_F(MapType, TypeAndMeanCycleTheColoursWhileCdataKeepsTheTotals) {
  struct Case {
    double type, mean;
    const char* title;
  };
  // The cases run one after another on the same window, each changing the type or the mean, so a
  // division written back into the totals would show up in a later case.
  for (const Case& c : {Case{2, 0, "kWh/m²"}, {2, 1, "kWh/m²"}, {1, 1, "hours"}, {1, 0, "hours"}}) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.mean));
    // Puts fixed limits {0, 1} in place before each change; without them the check for empty
    // limits below could pass on limits that had been empty all along. The other fields of the
    // record are kept.
    hg::setappdata(fig, "ColorBarProperties", [&] {
      rt::Value p = hg::getappdata(fig, "ColorBarProperties");
      p.set_field("ColorBarCLim", rt::Value::row({0, 1}));
      return p;
    }());
    // 14.25 is held exactly in binary, and the tie goes to the even digit, so one decimal gives
    // 14.2 and not 14.3.
    EXPECT_EQ(change(c.type, c.mean), "Total day time for isochronal map: 14.2 hours\n");
    const std::vector<double>& totals = c.type == 1 ? hours : energy;
    // With the mean set, a corner of 14 hours must be coloured 14 / 7 = 2, while cdata, checked
    // below, still holds 14.
    EXPECT_EQ(hg::get(mesh, "CData").to_doubles(), corners(totals, c.mean != 0 ? 7 : 1));
    // Three rows mean one column per face, so reading column by column gives the corners face
    // after face, the order corners() builds.
    EXPECT_EQ(hg::get(mesh, "CData").rows(), 3u);
    EXPECT_EQ(hg::get_string(mesh, "FaceColor"), "interp");
    EXPECT_EQ(hg::get_string(mesh, "EdgeColor"), "none");
    EXPECT_EQ(hg::getappdata(mesh, "cdata").to_doubles(), totals);
    EXPECT_EQ(hg::getappdata(fig, "IsochronalMapType"), rt::Value(c.type));
    EXPECT_EQ(hg::getappdata(fig, "IsochronalMapMean"), rt::Value(c.mean));
    EXPECT_EQ(colorbar("ColorBarTitle").str(), c.title);
    EXPECT_TRUE(colorbar("ColorBarCLim").isempty());
    EXPECT_FALSE(std::isnan(gn::colorbarframe(fig)));
  }
}

TEST_F(MapType, MissingEnergyKeepsTheColoursButStoresTheType) {
  // Starts from hour totals, so that the colours and cdata compared below are known to be hours.
  change(1, 0);
  const rt::Value shown = hg::get(mesh, "CData");
  hg::setappdata(mesh, "cdata2", rt::Value());
  change(2, 0);
  EXPECT_EQ(hg::get(mesh, "CData"), shown);
  EXPECT_EQ(hg::getappdata(mesh, "cdata").to_doubles(), hours);
  EXPECT_EQ(hg::getappdata(fig, "IsochronalMapType"), rt::Value(2.0));
}

TEST_F(MapType, FactorMapsAndWindowsWithoutMapObjectsAreLeftAlone) {
  const rt::Value shown = hg::get(mesh, "CData");
  // "stereography2" checks that the projection name is compared whole and not by its beginning.
  for (const char* type : {"orthographic", "equivalent", "stereography2"}) {
    hg::setappdata(fig, "ProjectionType", rt::Value(type));
    EXPECT_EQ(change(2, 1), "") << type;
    EXPECT_EQ(hg::get(mesh, "CData"), shown);
    EXPECT_EQ(hg::getappdata(fig, "IsochronalMapType"), rt::Value(1.0));
  }
  // The projection is put back to a sun map, so that the missing map objects are the only reason
  // left for nothing to happen.
  hg::setappdata(fig, "ProjectionType", rt::Value("stereography"));
  for (const char* tag : {"Hmesh", "Vmesh", "Smesh", "Spanel"}) hg::delete_objects(tagged(fig, tag));
  EXPECT_EQ(change(2, 1), "");
  EXPECT_EQ(hg::getappdata(fig, "IsochronalMapType"), rt::Value(1.0));
}

TEST_F(MapType, NoSunMapComputedPrintsNaNHours) {
  hg::setappdata(fig, "IsochronalMapTime", rt::Value(NAN));
  EXPECT_EQ(change(1, 0), "Total day time for isochronal map: NaN hours\n");
}

TEST_F(MapType, TheMainWindowRecolorsFromItsPlanRecords) {
  hg::Handle plan = NAN, p3 = NAN;
  for (hg::Handle h : gn::testing::planobjects(w.fig))
    if (hg::getappdata(h, "type").str() == "Hmesh") plan = h;
  for (hg::Handle h : hg::findall(w.ax3, {{"Tag", rt::Value("Hmesh")}})) p3 = h;
  // The link the recolouring depends on: the 3D patch names its plan patch, whose records supply
  // the values. The totals are therefore expected on the plan patch and the divided colours on the
  // 3D patch.
  ASSERT_EQ(hg::getappdata(p3, "handleParent"), rt::Value(plan));
  hg::setappdata(w.fig, "ProjectionType", rt::Value("stereography"));
  gn::changemaptype(w.fig, 2, 1);
  EXPECT_EQ(hg::getappdata(plan, "cdata").to_doubles(), energy);
  EXPECT_EQ(hg::get(p3, "CData").to_doubles(), corners(energy, 7));
  EXPECT_EQ(hg::getappdata(w.fig, "ColorBarProperties").field("ColorBarTitle").str(), "kWh/m²");
  // The main window gets the title but no colour bar frame, unlike the 3D window in the first
  // test.
  EXPECT_TRUE(std::isnan(gn::colorbarframe(w.fig)));
}

}  // namespace
