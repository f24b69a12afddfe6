// Sky masks as drawn on the sun chart of a real main window; the pictures are
// kept in build/screenshots/mask_seam_<x>_<y>.png.
#include <gtest/gtest.h>

#include <QtWidgets/QWidget>

#include <filesystem>
#include <string>

#include "maps/mapkeys.hpp"
#include "maps/maps_gui_testutil.hpp"
#include "maps/maskseam_testutil.hpp"
#include "platform/graphics/qt/windowpictures.hpp"
#include "ui/appdata.hpp"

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

}  // namespace
