// A prism selected by a double click in the plan of the real main window, its bottom edge then
// dragged with the pointer in the mode "resize"; a picture of it is kept in
// build/screenshots/prism-resized.png.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <array>
#include <string>
#include <vector>

#include "app/app_gui_testutil.hpp"
#include "app/startup.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/prism.hpp"

namespace {

using ObjectEditGui = gn::testing::MainWindowQtTest;

// Runs the whole edit through real pointer events: selection, the switch to resize, the drag, then
// a check of the stored polygon. The steps build on each other, so a failed ASSERT stops the test
// before later events go to the wrong target.
TEST_F(ObjectEditGui, APrismSelectedByDoubleClickIsResizedByItsEdge) {
  gn::gnomara_program({});
  const hg::Handle fig = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}).at(0);
  settle();
  QWidget* w = window(fig);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
  settle();
  const hg::Handle plan = hg::getappdata(fig, "axes2D").scalar();
  gn::createprism(fig, rt::Matrix{{-2, -2}, {3, -2}, {3, 2}, {-2, 2}}.to_value());
  settle();
  const hg::Handle prism = hg::findall(plan, {{"Tag", rt::Value("Prism")}}).at(0);

  QWidget* area = widget(fig);
  const auto at = [&](double x, double y) {
    // Plot pixels count from 1 at the bottom left, widget pixels from 0 at the top left. In an
    // area 400 high, plot pixel (101, 1) becomes widget point (100, 399).
    const std::array<double, 4> p = hg::data_to_pixels(plan, x, y);
    return QPoint(static_cast<int>(p[0]) - 1, area->height() - static_cast<int>(p[1]));
  };
  QTest::mouseMove(area, at(1.5, 1));  // away from the view point at the origin
  QTest::mouseDClick(area, Qt::LeftButton, {}, at(1.5, 1));
  settle();
  ASSERT_EQ(hg::getappdata(fig, "SelectedObject"), rt::Value(prism));

  hg::setappdata(prism, "mode", rt::Value("resize"));
  gn::initmodifyobject(fig);
  settle();
  const std::vector<hg::Handle> markers = hg::findall(plan, {{"Tag", rt::Value("controlpoints")}});
  // One marker object carries all four corners as its points, so objects and points are checked
  // separately.
  ASSERT_EQ(markers.size(), 1u);
  ASSERT_EQ(hg::get(markers[0], "XData").numel(), 4u);
  // x = 0.5 is the middle of the bottom edge, which runs from -2 to 3, well clear of both corner
  // points.
  QTest::mouseMove(area, at(0.5, -2));
  QTest::mousePress(area, Qt::LeftButton, {}, at(0.5, -2));
  settle();
  QTest::mouseMove(area, at(0.5, -4));
  settle();
  QTest::mouseRelease(area, Qt::LeftButton, {}, at(0.5, -4));
  settle();
  const rt::Matrix P = rt::Matrix::from_value(hg::getappdata(prism, "polygone"));
  // Rows 0 and 1 are the bottom corners. The pointer lands on whole pixels, hence the tolerance;
  // the top corner must not move at all, so it is compared exactly.
  EXPECT_NEAR(P(0, 1), -4, 0.2);
  EXPECT_NEAR(P(1, 1), -4, 0.2);
  EXPECT_EQ(P(2, 1), 2);
  EXPECT_EQ(hg::getappdata(fig, "SaveStatus"), rt::Value(0.0));
  showandsave(fig, "prism-resized");
}

}  // namespace
