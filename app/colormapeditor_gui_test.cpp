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

  hg::delete_object(ed);
  hg::setappdata(main, "SaveStatus", 1.0);
  hg::request_close(main);
  settle();
}

}  // namespace
