// Sky masks as drawn on the sun chart of a real main window; the pictures are
// kept in build/screenshots/mask_seam_<x>_<y>.png.
#include <gtest/gtest.h>

#include <QtWidgets/QWidget>

#include <QtCore/QElapsedTimer>

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/mainwindow.hpp"
#include "maps/mapkeys.hpp"
#include "maps/maps_gui_testutil.hpp"
#include "maps/masks.hpp"
#include "maps/maskseam_testutil.hpp"
#include "maps/viewpointmesh.hpp"
#include "platform/graphics/qt/axesview.hpp"
#include "platform/graphics/qt/windowpictures.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/prism.hpp"
#include "scene/scenetriangles.hpp"
#include "ui/appdata.hpp"
#include "ui/progresswindows.hpp"

#include "platform/graphics/qt/hand_testutil.hpp"  // last: X11's macros

namespace {

using MasksGui = gn::testing::MapsGuiTest;

// The masks of two towers meeting along one ray: no sky between them on the screen. The pieces
// of separate objects share no vertex on that ray, and some pixels whose centres lie on it
// showed white (a dotted hairline through the mask), on these rays 3, 2 and 3 of them.
TEST_F(MasksGui, MasksMeetingAlongOneRayLeaveNoSkyBetweenThem) {
  const std::filesystem::path dir =
      std::filesystem::path(GN_STAGE_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  for (const gn::testing::SeamRay ray : {gn::testing::SeamRay{1, 2}, {3, 4}, {1, 4}}) {
    const std::string name = "mask_seam_" + std::to_string(int(ray.x)) + "_" + std::to_string(int(ray.y));
    const hg::Handle fig = gn::testing::seamwindow(ray);
    ASSERT_FALSE(hg::get(gn::maps::handlesfield(fig, "masks"), "Faces").isempty()) << name;
    hg::set(fig, "Visible", "on");
    settle();
    QWidget* area = widget(fig);
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area->window(), 5000));
    for (int i = 0; i < 5; ++i) QTest::qWait(50), settle();

    // The renderer's own pixels (as the X server shows them, without the windows of other test
    // programs on the same display that may come over it).
    const rt::Value shown = hgqt::getframe(fig);
    hgqt::imwrite(shown, (dir / (name + ".png")).string(), "png");

    const hg::Handle chart = gn::getappdata1(fig, "axesS").scalar();
    const hg::Rect p = hg::pixel_position(chart);
    const double scale = p[2] / (2 * hg::get(chart, "XLim").to_doubles().at(1));
    const double cx = p[0] - 1 + p[2] / 2, cy = area->height() - (p[1] - 1 + p[3] / 2);
    EXPECT_EQ(gn::testing::whiteonseam(shown, ray, cx, cy, scale), 0u)
        << name;
    hg::delete_object(fig);
  }
}

// A prism made while the exact masks' tool turns the event loop: the window's views wait for
// the mask and draw the new scene once, never the new prism over the old mask in between.
TEST_F(MasksGui, TheViewsDrawNothingWhileTheExactMaskIsMade) {
  const hg::Handle fig = gn::createmainwindow();
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, -8, 1.5}));
  gn::createprism(fig, rt::Matrix({{-2, -1}, {3, -1}, {3, 2}, {-2, 2}}).to_value());
  hg::set(fig, "Visible", "on");
  settle();
  QWidget* area = widget(fig);
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(area->window(), 5000));
  settle();
  hgqt::AxesView* plan = hgqt::axes_view(gn::getappdata1(fig, "axes2D").scalar());
  ASSERT_NE(plan, nullptr);

  gn::setnoupdates(fig, rt::Value(1.0));
  gn::createprism(fig, rt::Matrix({{6, 4}, {9, 4}, {9, 7}, {6, 7}}).to_value());
  gn::setnoupdates(fig, rt::Value(0.0));
  gn::updatemesh0(fig);
  // The frames drawn while the mask is made (the tool's wait window draws the screen): those
  // asked for afterwards wait for the event loop.
  const std::uint64_t before = plan->frames_shown();
  gn::updatemasks(fig, "exact");
  EXPECT_EQ(plan->frames_shown(), before) << "the plan drawn before its mask was made";
  settle();
  EXPECT_GT(plan->frames_shown(), before) << "the new prism never drawn";
}

// A user's click (through the display) and Alt+F4 (through the window manager) on the wait
// window while the mask tool runs do the same thing: nothing on a window that offers no stop
// (a model's opening: the mask is drawn), a stop on the mask's own window, which says so (the
// chart is marked and a box tells the user).
TEST_F(MasksGui, AClickAndAltF4StopTheMaskOnlyWhereItsWaitWindowSaysSo) {
  namespace fs = std::filesystem;
  hgqt::testing::Hand hand(std::chrono::milliseconds(40));
  ASSERT_TRUE(hand.ready());
  const fs::path install = home / "install";
  fs::create_directories(install / "exec");
  fs::copy_file(GN_FAKE_MASKCALC, install / "exec" / "maskcalc");
  const hg::Handle fig = gn::createmainwindow();
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, -8, 1.5}));
  gn::createprism(fig, rt::Matrix({{-2, -1}, {3, -1}, {3, 2}, {-2, 2}}).to_value());
  hg::set(fig, "Visible", "on");
  settle();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(widget(fig)->window(), 5000));
  const hg::Handle patch = gn::maps::handlesfield(fig, "masks");
  const auto marked = [] {
    return !hg::findall(hg::kRoot, {{"Tag", rt::Value("masksNotComputed")}}).empty();
  };
  env.set("GNOMARA", install.string());
  struct Case {
    const char* name;
    bool offered;  // the mask's own window; else one of a model's opening is open
    bool altf4;
  };
  for (const Case& c : {Case{"opening, click", false, false},
                        {"opening, Alt+F4", false, true},
                        {"own, click", true, false},
                        {"own, Alt+F4", true, true}}) {
    SCOPED_TRACE(c.name);
    // A view the tool has not seen: the mask is computed by the tool.
    hg::setappdata(fig, "ViewPointPosition",
                   rt::Value::row({0, -8.5 + (c.offered ? 0.2 : 0.1) + (c.altf4 ? 0.05 : 0), 1.5}));
    gn::updatemesh0(fig);
    env.set("GN_FAKE_MASKCALC", c.offered ? "sleep" : "pause3");
    hg::set(patch, {{"Faces", rt::Value::row({1, 3, 2})},
                    {"Vertices", rt::Value::matrix(3, 3, {0, 1, 0, 0, 0, 1, -1, -1, -1})}});
    const hg::Handle opening =
        c.offered ? 0 : gn::waitbar2("Loading model A. Please wait ...", gn::WaitStop::none);
    QElapsedTimer run;
    bool acted = false;
    std::string box;
    whenShown("WaitBar2", [&](hg::Handle wb) {
      QWidget* w = window(wb);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
      if (c.altf4) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, 5000));
        hand.key(XK_Alt_L, true);
        hand.key(XK_F4, true);
        hand.key(XK_F4, false);
        hand.key(XK_Alt_L, false);
      } else {
        hand.click(w, w->rect().center());
      }
      for (int i = 0; i < 10; ++i) QTest::qWait(30), settle();
      acted = true;
      if (c.offered) readBox(box);
    });
    run.start();
    gn::updatemasks(fig, "exact");
    const qint64 took = run.elapsed();
    EXPECT_TRUE(acted);
    if (c.offered) {
      EXPECT_LT(took, 30000) << "the tool was not stopped";
      EXPECT_NE(box.find("The sky mask was stopped"), std::string::npos) << box;
      EXPECT_TRUE(marked());
      EXPECT_EQ(hg::get(patch, "Faces"), rt::Value::row({1, 3, 2}));
    } else {
      EXPECT_GE(took, 3000) << "the tool was stopped";
      EXPECT_FALSE(marked());
      EXPECT_NE(hg::get(patch, "Faces"), rt::Value::row({1, 3, 2})) << "no mask drawn";
      EXPECT_TRUE(hg::ishandle(opening)) << "Alt+F4 or the click closed the opening's window";
      if (hg::ishandle(opening)) hg::delete_object(opening);
    }
    EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}).empty());
    settle();
  }
  hg::setappdata(fig, "SaveStatus", rt::Value(1.0));
  hg::delete_object(fig);
}

}  // namespace
