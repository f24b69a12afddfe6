// The gnomara3d program as the user sees it: a model opened from its launcher path shows every
// object in its window; pictures are kept in build/screenshots/view3d.png and, with the
// 100,000-triangle town, view3d-large.png.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/app_gui_testutil.hpp"
#include "app/dispatcher.hpp"
#include "app/startup.hpp"
#include "platform/graphics/graphics.hpp"
#include "view3d/townmodel_testutil.hpp"
#include "view3d/view3d_testutil.hpp"
#include "view3d/window3d.hpp"

namespace {

struct Window3DGui : gn::testing::MainWindowQtTest {
  gn::testing::TempFolder tmp;
  void SetUp() override {
    MainWindowQtTest::SetUp();
    gn::register_gnomara();
    gn::install_mainwindow_defaults();
  }
  // The program started on `arg`; its one 3D window, shown and drawn.
  QWidget* program(const std::string& arg, hg::Handle& fig) {
    gn::gnomara3d_program({arg});
    const std::vector<hg::Handle> w = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara3D")}});
    if (w.size() != 1) return nullptr;
    fig = w.front();
    settle();
    QWidget* q = window(fig);
    if (!q || !QTest::qWaitForWindowExposed(q, 5000)) return nullptr;
    settle();
    return q;
  }
};

// Keeps a picture of the window in build/screenshots; gives it.
QImage screenshot(QWidget* w, const char* name) {
  const std::filesystem::path dir =
      std::filesystem::path(GN_STAGE_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  const QImage img = w->grab().toImage();
  EXPECT_TRUE(img.save(QString::fromStdString((dir / name).string())));
  return img;
}

// The distinct colours of a picture.
std::size_t colours(const QImage& img) {
  std::set<QRgb> c;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) c.insert(img.pixel(x, y));
  return c.size();
}

TEST_F(Window3DGui, LauncherOpensTheModelWithEveryObject) {
  gn::testing::savesite(tmp.file("site.gnomara"));
  hg::delete_objects(hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}));
  std::ofstream(tmp.file("site.gnomara3d")) << "";
  hg::Handle fig = NAN;
  QWidget* w = program(tmp.file("site.gnomara3d"), fig);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle().toStdString(), "site.gnomara (3D View)  -  GNOMARA 2.6-01");
  const QImage img = screenshot(w, "view3d.png");
  // Objects, map colours and the background: far more than a blank window's few colours.
  EXPECT_GT(colours(img), 20u);
}

TEST_F(Window3DGui, LargeTownOpens) {
  const gn::testing::SceneWindow m = gn::testing::makemodelwindow();
  gn::testing::savetownmodel(tmp.file("town.gnomara"), hg::getappdata(m.fig), 100000);
  hg::delete_object(m.fig);
  hg::Handle fig = NAN;
  QWidget* w = program(tmp.file("town.gnomara"), fig);
  ASSERT_NE(w, nullptr);
  const QImage img = screenshot(w, "view3d-large.png");
  EXPECT_GT(colours(img), 5u);
}

}  // namespace
