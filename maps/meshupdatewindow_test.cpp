/*
 * Exercises the mesh size arithmetic, the mesh update window and the series that recomputes every
 * map of the model. User actions are queued with `app.whenWaiting` before the call that opens a
 * window, because that call returns only once the window has closed. The fixture sets SaveStatus
 * to 1, and the tests read a drop to 0 as the sign that the model changed. In the series tests a
 * lambda takes the place of the map computation, returning 0 for success and 1 for failure.
 */
#include "maps/meshupdatewindow.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maps/maps_testutil.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalmesh.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"
#include "ui/stopnotice.hpp"

namespace {

TEST(MeshSizes, SliderSpansEveryRangeAndEachObjectKeepsToItsOwn) {
  const std::vector<gn::MeshSize> ranges{{30, 0.1, 1}, {150, 0.5, 5}};
  // The slider runs from the smallest lower limit to the largest upper one. Its start is the mean
  // of the present sizes: (0.5 + 2) / 2 = 1.25.
  const gn::MeshSizeRange r = gn::meshsizerange(ranges, {0.5, 2});
  EXPECT_DOUBLE_EQ(r.smin, 0.1);
  EXPECT_DOUBLE_EQ(r.smax, 5);
  EXPECT_DOUBLE_EQ(r.smean, 1.25);
  // 0.2 fits the first object's [0.1, 1] and is kept, but lies below the second's [0.5, 5] and is
  // raised to 0.5.
  EXPECT_EQ(gn::meshsizesfor(0.2, ranges), (std::vector<double>{0.2, 0.5}));
  EXPECT_EQ(gn::meshsizesfor(100, ranges), (std::vector<double>{1, 5}));
  // The mean of 40 and 60 is 50, above the largest limit, so it comes down to 5.
  EXPECT_DOUBLE_EQ(gn::meshsizerange(ranges, {40, 60}).smean, 5);  // mean brought into range
  // Without meshes the range still has a width, 0 to 1.
  const gn::MeshSizeRange none = gn::meshsizerange({}, {});
  EXPECT_EQ(none.smin, 0);
  EXPECT_EQ(none.smax, 1);
  EXPECT_EQ(none.smean, 0);
}

struct MeshUpdate : gn::testing::MapsWindowTest {
  hg::Handle small = 0, large = 0;

  void SetUp() override {
    MapsWindowTest::SetUp();
    hg::setappdata(hfig, "SaveStatus", 1.0);
    // `updatemeshes()` takes no figure argument, so the main window is made the current figure
    // first.
    hg::set(hg::kRoot, "CurrentFigure", hfig);
  }
  // The message is evaluated only when the expectation fails, so `front()` is not reached on an
  // empty list.
  void TearDown() override { EXPECT_TRUE(app.errors().empty()) << app.errors().front(); }

  // Plan rectangles whose diagonals are 30 m and 150 m: element sizes [0.1, 3] and [0.5, 15].
  void twomeshes() {
    // Sides of 18 and 24 give the diagonal 30, sides of 90 and 120 give 150. The size limits are a
    // three-hundredth and a tenth of the diagonal.
    small =
        gn::createhorizontalmesh(hfig, rt::Matrix({{0, 0}, {18, 0}, {18, 24}, {0, 24}}).to_value());
    large = gn::createhorizontalmesh(
        hfig, rt::Matrix({{40, 0}, {130, 0}, {130, 120}, {40, 120}}).to_value());
  }
  hg::Handle window() const { return app.byTag("UpdateMeshes"); }
  hg::Handle tagged(const char* tag) const { return app.byTag(tag); }
  double key(const char* name) const { return hg::getappdata(hfig, name).scalar(); }
};

TEST_F(MeshUpdate, MapObjectsAreTheActiveMeshesThenThePanelsThatCarryAMap) {
  twomeshes();
  // An inactive mesh drops out of the list, whereas the panel below stays in although its `active`
  // is 0 too: for panels `ismap` decides.
  hg::setappdata(small, "active", 0.0);
  const hg::Handle ax2 = hg::getappdata(hfig, "axes2D").scalar();
  const hg::Handle panel = hg::patch(ax2, {{"Tag", "Spanel"}});
  hg::setappdata(panel, "ismap", 1.0);
  hg::setappdata(panel, "active", 0.0);
  const hg::Handle plain = hg::patch(ax2, {{"Tag", "Spanel"}});
  hg::setappdata(plain, "ismap", 0.0);
  EXPECT_EQ(gn::mapobjects(hfig), (std::vector<hg::Handle>{large, panel}));
}

TEST_F(MeshUpdate, SliderSetsOneSizeForAllAndSpaceUpdatesAndCloses) {
  twomeshes();
  std::string console;
  // Queued now, run once `updatemeshes()` below is waiting on its window.
  app.whenWaiting([&] {
    const hg::Handle slider = tagged("meshsizeS");
    EXPECT_DOUBLE_EQ(hg::get_double(slider, "Min"), 0.1);
    EXPECT_DOUBLE_EQ(hg::get_double(slider, "Max"), 15);
    EXPECT_DOUBLE_EQ(hg::get_double(slider, "Value"), 9);  // the mean of 3 and 15
    hg::activate_with_value(slider, 0.2);
    EXPECT_EQ(hg::get_string(tagged("meshsizeT"), "String"), " 0.20 [m]");
    EXPECT_DOUBLE_EQ(hg::getappdata(window(), "smean").scalar(), 0.2);
    // Capturing starts just before the key press, so the text holds what the update prints and
    // nothing from the opening of the window.
    testing::internal::CaptureStdout();
    app.key(window(), ' ');
    console = testing::internal::GetCapturedStdout();
  });
  gn::updatemeshes();
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("UpdateMeshes")}}).empty());
  // `rfind` with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(console.rfind("Total time: ", 0), 0u) << console;
  EXPECT_EQ(console.substr(console.size() - 6), " sec.\n");
  EXPECT_EQ(key("SaveStatus"), 0);
  EXPECT_EQ(hg::getappdata(hfig, "ColorBarProperties").field("ColorBarTitle").str(), "hours");
}

TEST_F(MeshUpdate, TypedSizeIsBroughtIntoTheSliderRange) {
  twomeshes();
  // Each `whenWaiting` serves one wait, in the order queued: the right click opens the edit field,
  // the next action types into it, and the one after checks the window.
  app.whenWaiting([&] { app.click(tagged("meshsizeT"), hg::Button::Right); });
  app.whenWaiting([&] { app.typeInto(tagged("TempEditButton"), "100"); });
  app.whenWaiting([&] {
    // 100 exceeds the upper limit of the larger mesh and is cut to 15.
    EXPECT_DOUBLE_EQ(hg::getappdata(window(), "smean").scalar(), 15);
    EXPECT_EQ(hg::get_string(tagged("meshsizeT"), "String"), "15.00 [m]");
    app.click(tagged("meshsizeT"), hg::Button::Right);
  });
  // Text that is no number leaves the size at 15, as the next action checks.
  app.whenWaiting([&] { app.typeInto(tagged("TempEditButton"), "abc"); });
  app.whenWaiting([&] {
    EXPECT_DOUBLE_EQ(hg::getappdata(window(), "smean").scalar(), 15);
    // 27 is Escape, which closes the window; the typed size has already been applied by then.
    app.key(window(), 27);
  });
  gn::updatemeshes();
  // The typed size remeshed the meshes: the model has changed.
  EXPECT_EQ(key("SaveStatus"), 0);
}

TEST_F(MeshUpdate, WithoutMeshesTheWindowOpensDisabled) {
  testing::internal::CaptureStdout();
  app.whenWaiting([&] {
    // Controls that act on a mesh are off, while the map options stay usable.
    for (const char* t : {"meshsizeS", "meshsizeT", "info", "update"})
      EXPECT_EQ(hg::get_string(tagged(t), "Enable"), "off") << t;
    EXPECT_EQ(hg::get_string(tagged("mapoptions"), "Enable"), "on");
    EXPECT_EQ(hg::get_string(tagged("meshsizeT"), "String"), " 0.00 [m]");
    app.close(window());
  });
  gn::updatemeshes();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "No mesh found ...\nNo active mesh to update ...\n");
}

TEST_F(MeshUpdate, FailedMapsAreReportedAndDoNotMarkTheModel) {
  twomeshes();
  const std::vector<hg::Handle> M = gn::mapobjects(hfig);
  std::vector<hg::Handle> computed;
  std::vector<std::string> report;
  // The closing box waits for an answer, so its reader must be queued before the series starts.
  app.whenWaiting([&] {
    const hg::Handle box = app.byTag("MessageBox");
    for (hg::Handle t : hg::findall(hg::ancestor_figure(box), {{"Tag", rt::Value("MessageBox")}}))
      report.push_back(hg::get(t, "String").display(""));
    app.click(app.byTag("OKButton"));
  });
  testing::internal::CaptureStdout();
  gn::updateallmaps(hfig, M, [&](hg::Handle m) {
    computed.push_back(m);
    return 1;
  });
  testing::internal::GetCapturedStdout();
  // Both objects were tried, so a failed map does not end the series.
  EXPECT_EQ(computed, M);
  EXPECT_EQ(key("SaveStatus"), 1);
  // Stops the test here if no box was read, since `front()` needs an element.
  ASSERT_FALSE(report.empty());
  const std::string all = report.front();
  for (hg::Handle m : M)
    EXPECT_NE(all.find(hg::getappdata(m, "nom").str()), std::string::npos) << all;

  testing::internal::CaptureStdout();
  // With the same objects and a success each, SaveStatus now drops to 0.
  gn::updateallmaps(hfig, M, [&](hg::Handle) { return 0; });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(key("SaveStatus"), 0);
}

// The series' wait window offers to stop. A stopped map is no failure of the closing error box;
// the stop ends the series, and one information box says it: what the stopped map said of
// itself (held while the series ran), then the maps not reached.
TEST_F(MeshUpdate, AStopEndsTheSeriesAndOneBoxSaysItWithTheMapsNotReached) {
  twomeshes();
  const std::vector<hg::Handle> M = gn::mapobjects(hfig);
  ASSERT_EQ(M.size(), 2u);
  // Sets the flag on the wait window that the series reads as the user's stop.
  const auto stop = [&] { hg::setappdata(app.byTag("WaitBar2"), "Stop", rt::Value(1.0)); };
  const std::string first = hg::getappdata(M[0], "nom").str();
  const std::string second = hg::getappdata(M[1], "nom").str();
  // Expected lines go through the same line breaking as the real box, so the comparison does not
  // depend on where the text wraps.
  const auto boxed = [](const std::vector<std::string>& lines) {
    return gn::testing::joinedlines(gn::messageboxlines(rt::Value::cellstr(lines)));
  };
  // The first map fails, the user stops the second: the error box names the first only.
  std::vector<gn::testing::SeenBox> seen;
  // Two readers for two boxes: first the error box, then the information box.
  gn::testing::readnextbox(app, seen);
  gn::testing::readnextbox(app, seen);
  testing::internal::CaptureStdout();
  gn::updateallmaps(hfig, M, [&](hg::Handle m) {
    // The second map returns 1 as well, yet the error box must not name it, because the stop was
    // already set.
    if (m == M[1]) stop();
    return 1;
  });
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].error);
  EXPECT_EQ(seen[0].text, boxed({"The map of these objects could not be computed:", first}));
  EXPECT_FALSE(seen[1].error);
  EXPECT_EQ(seen[1].title, "Update stopped");
  // The stop came at the last map, so there is no list of maps not reached.
  EXPECT_EQ(seen[1].text, boxed({"The update of the maps was stopped."}));

  // Stopped at the first map, which says so as `updatemap` does: the second is not run, and
  // one box says both.
  std::vector<hg::Handle> run;
  std::string shown;
  seen.clear();
  gn::testing::readnextbox(app, seen);
  testing::internal::CaptureStdout();
  gn::updateallmaps(hfig, M, [&](hg::Handle m) {
    run.push_back(m);
    // Read while the map runs, as the label belongs to the wait window of the running series.
    shown = hg::get_string(hg::findall(app.byTag("WaitBar2"), {{"Tag", rt::Value("texte")}}).at(0),
                           "String");
    stop();
    // Called during the series, this opens no box of its own: its last two texts reappear in the
    // closing box, under the title of the series.
    gn::saystopped(
        {"Map stopped",
         "The map of " + hg::getappdata(m, "nom").str() + " was stopped before it was computed.",
         {"The map stays empty."}});
    return 1;
  });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(run, std::vector<hg::Handle>{M[0]});
  EXPECT_TRUE(shown.ends_with(gn::kStopHint)) << shown;
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, "Update stopped");
  EXPECT_FALSE(seen[0].error);
  EXPECT_EQ(seen[0].text,
            boxed({"The map of " + first +
                       " was stopped before it was computed. The map stays "
                       "empty.",
                   "The update was stopped before the map of these objects, which keep what they "
                   "showed:",
                   second}));
  // Neither series computed a map, so the model still counts as saved.
  EXPECT_EQ(key("SaveStatus"), 1);
  EXPECT_TRUE(app.errors().empty());
}

}  // namespace
