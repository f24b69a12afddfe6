// The main window as the user sees it: shown by the program entry, with its tool bar, views,
// sliders and bottom bar; pictures of it are kept in build/screenshots/mainwindow.png and,
// with a small scene, mainwindow-loaded.png.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app_gui_testutil.hpp"
#include "app/dispatcher.hpp"
#include "app/mainlayout.hpp"
#include "app/objectsmenu.hpp"
#include "app/plangrid.hpp"
#include "app/startup.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/prism.hpp"
#include "scene/verticalpanel.hpp"

namespace {

using MainWindowGui = gn::testing::MainWindowQtTest;

// The colour of a pixel at figure coordinates (pixels from the bottom left).
QColor pixel(const QImage& img, double x, double y) {
  return img.pixelColor(static_cast<int>(x), img.height() - 1 - static_cast<int>(y));
}

// Keeps a picture of the window in build/screenshots.
void savescreenshot(QWidget* w, const char* name) {
  const std::filesystem::path dir =
      std::filesystem::path(GN_STAGE_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / name).string();
  ASSERT_TRUE(w->grab().save(QString::fromStdString(file)));
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(MainWindowGui, ProgramOpensTheUntitledMainWindow) {
  gn::gnomara_program({});
  const std::vector<hg::Handle> mains = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}});
  ASSERT_EQ(mains.size(), 1u);
  const hg::Handle fig = mains.front();
  settle();
  QWidget* w = window(fig);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
  settle();
  EXPECT_EQ(w->windowTitle().toStdString(), "untitled.gnomara  -  GNOMARA 2.6-01");

  const QList<QToolBar*> bars = w->findChildren<QToolBar*>();
  ASSERT_EQ(bars.size(), 1);
  int tools = 0;
  for (QAction* a : bars.front()->actions())
    if (!a->isSeparator()) ++tools;
  EXPECT_EQ(tools, 26);

  QWidget* area = widget(fig);
  ASSERT_NE(area, nullptr);
  const QImage img = area->grab().toImage();
  // The bottom band and the band between the chart and the 3D view are in the frame colour;
  // the plan view is white.
  const QColor frame(212, 208, 200);
  const rt::Value pos = hg::get(fig, "Position");
  EXPECT_EQ(pixel(img, pos[2] / 2, 1), frame);
  EXPECT_EQ(pixel(img, 200, 400), QColor(Qt::white));

  savescreenshot(w, "mainwindow.png");

  hg::request_close(fig);
  settle();
  EXPECT_FALSE(hg::ishandle(fig));
}

// Until model files can be read, the scene is built with the object constructors.
TEST_F(MainWindowGui, WindowWithAScene) {
  gn::gnomara_program({});
  const hg::Handle fig = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}).at(0);
  hg::set(fig, "Name", gn::figurename("m.gnomara", fig));
  const auto pts = [](std::initializer_list<std::initializer_list<double>> rows) {
    return rt::Matrix(rows).to_value();
  };
  gn::createhorizontalpanel(fig, pts({{-8, -6}, {6, -6}, {6, 4}, {-8, 4}}), 0, 0,
                            rt::Value::row({0.8, 0.8, 0.8}), "terrace");
  gn::createprism(fig, pts({{-4, -3}, {2, -3}, {2, 1}, {-4, 1}}));
  gn::createverticalpanel(fig, pts({{3, 5}, {8, 5}}), 0, 4, rt::Value::row({0.6, 0.3, 0.2}),
                          "wall");
  hg::setappdata(fig, "ViewXYAxes", 1.0);
  gn::updatefigure(fig);
  gn::updatexyaxes(fig);
  gn::updateobjectsmenu(fig);
  settle();
  QWidget* w = window(fig);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
  settle();
  EXPECT_EQ(w->windowTitle().toStdString(), "m.gnomara  -  GNOMARA 2.6-01");
  EXPECT_EQ(hg::get_string(hg::getappdata(fig, "handles").field("grid").scalar(), "String"), "ON");

  savescreenshot(w, "mainwindow-loaded.png");
  hg::setappdata(fig, "SaveStatus", 1.0);
  hg::request_close(fig);
  settle();
}

}  // namespace
