// Value points: their labels and console lines, a new point at the view point, all points
// recomputed in one run, the switch between hours and energy, and failed runs.
#include "maps/valuesatpoints.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "maps/resets.hpp"
#include "maps/tooljob_testutil.hpp"
#include "ui/appdata.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

using gn::testing::Bytes;

// Checks the text rules directly, with no window or tool run.
TEST(ValueLabel, LabelsAndConsoleLines) {
  struct Case {
    const char* projection;
    double maptype;
    bool mean;
    double value;
    const char* label;
    const char* console;
  };
  // The rows cover the edges: 7.999 hours must round up to "08:00", 0.04 vanishes in the label but
  // not on the console, a factor ignores the mean flag, and NaN or an unknown projection gives
  // empty texts.
  const Case cases[] = {
      {"stereography", 1, false, 5.5, "05:30", "Sunny period: 05:30 \n"},
      {"stereography", 1, false, 7.999, "08:00", "Sunny period: 08:00 \n"},
      {"stereography", 1, true, 3.25, "03:15^{m}", "Sunny period: 03:15 (mean)\n"},
      {"stereography", 2, true, 12.0 / 7, "1.7^{m}", "Sun flux: 1.71 (mean)\n"},
      {"stereography", 2, false, 42.37, "42.4", "Sun flux: 42.37 \n"},
      {"equivalent", 1, true, 42.37, "42.4", "Sky factor: 42.37\n"},
      {"stereography2", 1, false, 10, "10.0", "Stereo factor: 10.00\n"},
      {"orthographic", 1, false, 0.04, "0.0", "View factor: 0.04\n"},
      {"stereography", 1, false, NAN, "", ""},
      {"gnomonic", 1, false, 3, "", ""},
  };
  for (const Case& c : cases) {
    const gn::ValueLabel l = gn::valuelabel(c.projection, c.maptype, c.mean, c.value);
    EXPECT_EQ(l.label, c.label) << c.projection << " " << c.value;
    EXPECT_EQ(l.console, c.console) << c.projection << " " << c.value;
  }
}

// The helpers read back what the plan shows and what the markers record, searching anew at each
// call, so they see points added or changed in between.
struct ValuePointsTest : gn::testing::MapToolWindowTest {
  hg::Handle ax2() const { return gn::getappdata1(hfig, "axes2D").scalar(); }
  std::vector<hg::Handle> markers() const {
    return hg::findobj(ax2(), {{"Tag", rt::Value("ValueAtPoint")}});
  }
  // Texts come in the order of the label search, which matches the order of markers().
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (hg::Handle t : hg::findobj(ax2(), {{"Tag", rt::Value("ValueAtPointText")}}))
      out.push_back(hg::get_string(t, "String"));
    return out;
  }
  // Six numbers: x, y, z, the shown value, the hour total and the energy total.
  std::vector<double> record(hg::Handle m) const {
    std::vector<double> r = gn::getappdata1(m, "position").to_doubles();
    for (const char* k : {"value", "value1", "value2"}) r.push_back(gn::getappdata1(m, k).scalar());
    return r;
  }
  void viewpoint(double x, double y, double z) const {
    hg::setappdata(hfig, "ViewPointPosition", rt::Value::row({x, y, z}));
  }
  // The sun map result of n points: hours 5.5, 6.5, ... and energies 12, 13, ...
  void sunresult(std::size_t n) const {
    // The hours of the points come first as a block, then the energies. For two points that is
    // 5.5, 6.5, 12, 13. The 11 in the head comes back as IsochronalMapTime.
    Bytes b = Bytes().i32(0).r8s({24, 11, 4});
    for (std::size_t i = 0; i < n; ++i) b.r8(5.5 + double(i));
    for (std::size_t i = 0; i < n; ++i) b.r8(12 + double(i));
    answer(b);
  }
};

// Follows one point from the tool's answer to its marker, label, record and console line.
TEST_F(ValuePointsTest, NewSunMapValueAtTheViewPoint) {
  viewpoint(2, 3, 1.5);
  // Starts from 1 so that the change to 0 after the run can be seen.
  hg::setappdata(hfig, "SaveStatus", rt::Value(1.0));
  sunresult(1);
  testing::internal::CaptureStdout();
  gn::computevalueatpoint(hfig);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Sunny period: 05:30 \n"),
            std::string::npos);
  ASSERT_EQ(markers().size(), 1u);
  const hg::Handle m = markers().at(0);
  // The view point's x, y and z, then 5.5 as the shown value and again as the hour total, then the
  // energy 12.
  EXPECT_EQ(record(m), (std::vector<double>{2, 3, 1.5, 5.5, 5.5, 12}));
  EXPECT_EQ(gn::getappdata1(m, "type"), rt::Value("ValueAtPoint"));
  EXPECT_EQ(hg::get_string(m, "Marker"), "+");
  EXPECT_EQ(hg::get_string(m, "HitTest"), "off");
  // The drawing level of the plan, unlike the height 1.5 kept in the record.
  EXPECT_EQ(hg::get(m, "ZData"), rt::Value(800.0));
  EXPECT_EQ(labels(), std::vector<std::string>{"05:30"});
  EXPECT_EQ(gn::getappdata1(hfig, "IsochronalMapTime"), rt::Value(11.0));
  EXPECT_EQ(gn::getappdata1(hfig, "SaveStatus"), rt::Value(0.0));
  gn::testing::JobBytes j = job();
  EXPECT_EQ(j.i32(), 0) << "the empty scene";
}

// Runs the same energy over seven days and then over one, with the mean setting on both times.
TEST_F(ValuePointsTest, MeansOverAWeekAreMarked) {
  period(0, 24, 100, 100, 7);
  hg::setappdata(hfig, "IsochronalMapMean", rt::Value(1.0));
  hg::setappdata(hfig, "IsochronalMapType", rt::Value(2.0));
  sunresult(1);
  gn::computevalueatpoint(hfig);
  ASSERT_EQ(markers().size(), 1u);
  // The energy 12 divided by 7 days, about 1.714.
  EXPECT_NEAR(gn::getappdata1(markers().at(0), "value").scalar(), 12.0 / 7, 1e-12);
  EXPECT_EQ(labels(), std::vector<std::string>{"1.7^{m}"});
  // With one day the divisor is 1, so the point shows 12.0, and meanmarked finds no more than one
  // day.
  period(0, 24, 100, 100, 1);
  sunresult(1);
  gn::computevalueatpoint(hfig, true);
  EXPECT_EQ(labels(), std::vector<std::string>{"12.0"}) << "a one-day mean is not marked";
}

// Uses a factor projection, whose rows carry a shown value and no totals.
TEST_F(ValuePointsTest, RecomputingAllPointsIsOneRunAtTheViewPointHeight) {
  hg::setappdata(hfig, "ProjectionType", rt::Value("equivalent"));
  // The NaN rows give points with empty labels; their markers are enough to be found and
  // recomputed.
  gn::createvalueatpoint(hfig, {1, 2, 3}, {0, 0, 0},
                         rt::Matrix({{NAN, NAN, NAN}, {NAN, NAN, NAN}, {NAN, NAN, NAN}}), "create");
  // Placed away from the three points: its height must reach the records, its x and y must not.
  viewpoint(9, 9, 2);
  answer(Bytes().r8s({10, 20, 30}));
  gn::computevalueatpoint(hfig, true);
  gn::testing::JobBytes j = job();
  EXPECT_EQ(j.b.size(), 16 + 3 * 24 + 4 + 72u) << "three points in one job";
  const std::vector<hg::Handle> m = markers();
  ASSERT_EQ(m.size(), 3u);
  // The markers as the plan lists them (newest first) get the values in that order.
  const double x[] = {3, 2, 1}, v[] = {10, 20, 30};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::vector<double> r = record(m[i]);
    EXPECT_EQ(r[0], x[i]);
    EXPECT_EQ(r[2], 2) << "the view point's height";
    EXPECT_EQ(r[3], v[i]);
    // Factors leave the hour and energy totals as NaN.
    EXPECT_TRUE(std::isnan(r[4]) && std::isnan(r[5]));
    EXPECT_EQ(hg::get(m[i], "XData"), rt::Value(x[i])) << "markers stay";
  }
  EXPECT_EQ(labels(), (std::vector<std::string>{"10.0", "20.0", "30.0"}));
}

// Relabelling in both directions, then the two causes that prevent it.
TEST_F(ValuePointsTest, SwitchingTheShownKindNeedsBothTotals) {
  // With no one-day period the days are counted from the dates: 52 - 50 + 1 = 3.
  period(0, 24, 50, 52, 0);
  gn::createvalueatpoint(hfig, {1}, {1}, rt::Matrix({{6, 6, 30}}), "create");
  // The energy total 30 over 3 days gives 10.0, marked as a mean.
  gn::changevaluetype(hfig, 2, true);
  EXPECT_EQ(labels(), std::vector<std::string>{"10.0^{m}"});
  EXPECT_EQ(gn::getappdata1(hfig, "IsochronalMapType"), rt::Value(2.0));
  // The hour total 6 is still on the marker after the first switch, so it can be shown undivided.
  gn::changevaluetype(hfig, 1, false);
  EXPECT_EQ(labels(), std::vector<std::string>{"06:00"});

  // A point without both totals: read from a model of a release that kept the shown value only,
  // or its values cleared by a change of the period. The words say which, and what gives them.
  gn::createvalueatpoint(hfig, {2}, {2}, rt::Matrix({{7, NAN, NAN}}), "create");
  const std::string cleared =
      "a change of the period, the site, the view point, the projection "
      "or the map options cleared them.";
  struct Case {
    const char* what;
    std::string cause;
  };
  // The order matters: the older-model case needs the shown value 7 still present, and the second
  // round clears it.
  for (const Case& c :
       {Case{"older",
             "they come from a model saved by an older release of Gnomara, which did not "
             "keep them."},
        Case{"cleared", cleared}}) {
    if (c.cause == cleared) gn::resetvalues(hfig);
    // Read after the reset, so the later comparison concerns changevaluetype alone.
    const std::vector<std::string> shown = labels();
    std::vector<gn::testing::SeenBox> seen;
    // The reader has to be in place before the call that opens the box.
    gn::testing::readnextbox(app, seen);
    gn::changevaluetype(hfig, 2, false);
    // A single box, since the call returns at the first point without totals.
    ASSERT_EQ(seen.size(), 1u) << c.what;
    // Advice, not an error: an information box titled by what it asks.
    EXPECT_EQ(seen[0].title, "Values to update") << c.what;
    EXPECT_FALSE(seen[0].error) << c.what;
    EXPECT_EQ(
        seen[0].text,
        gn::testing::asboxed("The value points have no values to show for this option: " + c.cause +
                             " Update the values (F8, \"Update all values at view point\") "
                             "to show it."))
        << c.what;
    EXPECT_EQ(labels(), shown) << "no label changes";
    EXPECT_EQ(gn::getappdata1(hfig, "IsochronalMapType"), rt::Value(2.0))
        << "but the type is switched";
    // Set back to hours, so that the next round can again observe the switch to type 2.
    hg::setappdata(hfig, "IsochronalMapType", rt::Value(1.0));
  }
}

// An answer without data must end in an error message and no marker.
TEST_F(ValuePointsTest, AFailedRunAddsNoPointAndSaysSo) {
  answer(Bytes(), 2);
  std::string said;
  readerror(said);
  gn::computevalueatpoint(hfig);
  EXPECT_TRUE(markers().empty());
  // Just the fixed opening is compared; the reason that follows comes from the driver.
  EXPECT_NE(said.find("The values at points were not computed"), std::string::npos) << said;
  gn::computevalueatpoint(hfig, true);  // no point: nothing to do, no run
  // No wait window may remain from the failed run, nor be opened by the call without points.
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}).empty());
}

// A run the user stops from its wait window adds no point; an information box says so.
TEST_F(ValuePointsTest, AStoppedRunAddsNoPointAndSaysSo) {
  sunresult(1);
  // Written before the run, which must last long enough for the posted click to reach its wait
  // window.
  std::ofstream(MapToolWindowTest::record() / "sleep") << 1;
  // Posted rather than called, because the window exists only while the run below is in progress.
  app.post([this] { app.click(app.byTag("WaitBar2")); });
  std::vector<gn::testing::SeenBox> seen;
  gn::testing::readnextbox(app, seen);
  gn::computevalueatpoint(hfig);
  // A valid answer was prepared, yet a stopped run must not use it.
  EXPECT_TRUE(markers().empty());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, "Values stopped");
  EXPECT_FALSE(seen[0].error);
  EXPECT_EQ(seen[0].text, gn::testing::asboxed("The values at points were stopped before they "
                                               "were computed. The value points keep what they "
                                               "showed before."));
}

}  // namespace
