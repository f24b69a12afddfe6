// The period editor drawn on the screen: its red period rectangle over the isochronal grid
// and its control bar; the picture is kept in build/screenshots/period_editor.png.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <functional>

#include "app/app_gui_testutil.hpp"
#include "app/dispatcher.hpp"
#include "app/mainwindow.hpp"
#include "maps/periodeditor.hpp"
#include "maps/periodrules.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/windowpictures.hpp"

namespace {

struct PeriodEditorGui : gn::testing::MainWindowQtTest {
  void SetUp() override {
    MainWindowQtTest::SetUp();
    gn::register_gnomara();
  }
  static hg::Handle editor() {
    const auto f = hg::findall(hg::kRoot, {{"Tag", rt::Value("framePE")}});
    return f.empty() ? hg::Handle(0) : hg::ancestor_figure(f.front());
  }
  // Runs `action` once the editor is on the screen.
  void whenShown(std::function<void(hg::Handle)> action) {
    QTimer::singleShot(50, scope(), [this, action] {
      const hg::Handle fig = editor();
      if (fig && window(fig) && window(fig)->isVisible())
        action(fig);
      else
        whenShown(action);
    });
  }
  // Pixels of a clear red, the colour of the period's limit lines.
  static int redpixels(const QImage& picture) {
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const QColor c = picture.pixelColor(x, y);
        n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
      }
    return n;
  }
};

TEST_F(PeriodEditorGui, RedPeriodRectangleAndControlBar) {
  const hg::Handle fig = gn::createmainwindow();
  gn::storeperiod(fig, {8, 16, 100, 250});
  hg::setappdata(fig, "OneDayPeriod", 0.0);
  hg::setappdata(fig, "DateCutPeriod", 6.0);
  int withlines = 0, without = 0;
  bool barshown = false;
  whenShown([&](hg::Handle ed) {
    QWidget* w = window(ed);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
    settle();
    const QImage picture = w->grab().toImage();
    const std::filesystem::path dir =
        std::filesystem::path(GN_STAGE_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(dir);
    hgqt::imwrite(hgqt::getframe(ed), (dir / "period_editor.png").string(), "png");
    withlines = redpixels(picture);
    barshown = true;
    for (const char* tag : {"framePE", "grid", "heure1", "date1", "oneday", "datecut", "duration"}) {
      QWidget* c = widget(hg::findall(ed, {{"Tag", rt::Value(tag)}}).front());
      barshown = barshown && c && c->isVisible() && c->geometry().bottom() >= w->height() - 25;
    }
    for (const char* tag : {"limitG", "limitD", "limitB", "limitH"})
      hg::set(hg::findall(ed, {{"Tag", rt::Value(tag)}}).front(), "Visible", "off");
    settle();
    without = redpixels(w->grab().toImage());
    hg::request_close(ed);
  });
  QTimer::singleShot(15000, scope(), [] {  // a failed check above must not leave the editor waiting
    if (hg::Handle f = editor()) hg::delete_object(f);
  });
  gn::editperiod(fig);
  EXPECT_TRUE(barshown) << "the control bar is not along the bottom of the editor";
  // Two sides of 150 days and two of 8 hours: several hundred red pixels.
  EXPECT_GT(withlines - without, 300) << withlines << " " << without;
}

}  // namespace
