// The colour-map editor opened from the main window's "Edit color map" tool, as the user
// sees it; its picture is kept in build/screenshots/colormapeditor.png.
#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <string>
#include <vector>

#include "app/app_gui_testutil.hpp"
#include "app/startup.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/windowpictures.hpp"
#include "platform/runtime/matrix.hpp"

namespace {

using ColormapEditorGui = gn::testing::MainWindowQtTest;

TEST_F(ColormapEditorGui, OpensFromTheMainWindowAndLeavesItsMapAlone) {
  gn::gnomara_program({});
  const hg::Handle main = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}).at(0);
  settle();
  const rt::Value map = hg::get(main, "Colormap"), colormap = hg::getappdata(main, "ColorMap");
  const hg::Handle tool = hg::findall(main, {{"Tag", rt::Value("editcolormap")}}).at(0);
  session->action(tool)->trigger();
  settle();
  const std::vector<hg::Handle> editors = hg::findall(hg::kRoot, {{"Tag", rt::Value("ccolormap")}});
  ASSERT_EQ(editors.size(), 1u);
  const hg::Handle ed = editors.front();
  EXPECT_EQ(hg::getappdata(ed, "CallingFig"), rt::Value(main));
  EXPECT_EQ(hg::get(main, "Colormap"), map);
  EXPECT_EQ(hg::getappdata(main, "ColorMap"), colormap);

  const QImage picture = showandsave(ed, "colormapeditor");
  EXPECT_EQ(picture.width(), 600);
  EXPECT_EQ(picture.height() >= 480, true);
  EXPECT_EQ(window(ed)->windowTitle().toStdString(), "Create colormaps");

  // Pressing on the colour strip and dragging along it shows the colour's RGB and HSV values
  // under the strip; what the screen shows of them is kept.
  QWidget* area = hgqt::figure_area(ed);
  ASSERT_NE(area, nullptr);
  auto strip = [&](double x) { return QPoint(static_cast<int>(x) - 1, area->height() - 440); };
  QTest::mouseMove(area, strip(200));
  QTest::mousePress(area, Qt::LeftButton, {}, strip(200));
  QTest::mouseMove(area, strip(320));
  settle();
  const hg::Handle rgb = hg::findall(ed, {{"Tag", rt::Value("indicateurRGB")}}).at(0);
  EXPECT_EQ(hg::get_string(rgb, "Visible"), "on");
  EXPECT_EQ(hg::get_string(rgb, "String").rfind("RGB", 0), 0u);
  save_screen(window(ed), "colormapeditor-readout");
  // The read-out reads on the screen as in the strip's picture.
  for (const char* tag : {"indicateurRGB", "indicateurHSV"}) {
    const double agreement =
        hgqt::testing::text_agreement_on_screen(hg::findall(ed, {{"Tag", rt::Value(tag)}}).at(0));
    EXPECT_GT(agreement, hgqt::testing::kTextReads) << tag;
  }
  QTest::mouseRelease(area, Qt::LeftButton, {}, strip(320));
  settle();

  hg::delete_object(ed);
  hg::setappdata(main, "SaveStatus", 1.0);
  hg::request_close(main);
  settle();
}

}  // namespace
