// The openings editor and its size dialog on the screen, opened from a real main window on a
// wall with two openings: the openings are drawn white on the panel's colour, and the pictures
// are kept in build/screenshots/panelwindows.png and build/screenshots/windowsize.png.
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cmath>
#include <limits>

#include "app/app_gui_testutil.hpp"
#include "app/dispatcher.hpp"
#include "app/mainwindow.hpp"
#include "objectedit/panelwindows.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/objectkinds.hpp"
#include "scene/openings.hpp"
#include "scene/verticalpanel.hpp"
#include "ui/appdata.hpp"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct PanelWindowsGui : gn::testing::MainWindowQtTest {
  void SetUp() override {
    MainWindowQtTest::SetUp();
    gn::register_gnomara();
  }
  // A click at the data point (x, y) of the axes ax, as the user's pointer gives it.
  static void clickat(hg::Handle ax, double x, double y, hg::Button b = hg::Button::Left) {
    const hg::Handle fig = hg::ancestor_figure(ax);
    const auto p = hg::data_to_pixels(ax, x, y);
    hg::PointerEvent e;
    e.x = p[0], e.y = p[1], e.button = b;
    hg::press(fig, e);
    hg::release(fig, e);
  }
  // The colour of the picture at the data point (x, y) of the axes ax of figure fig.
  static QColor at(const QImage& picture, hg::Handle fig, hg::Handle ax, double x, double y) {
    const auto p = hg::data_to_pixels(ax, x, y);
    const hg::Rect f = hg::pixel_position(fig);
    const double scale = picture.width() / f[2];
    return picture.pixelColor(static_cast<int>(p[0] * scale),
                              static_cast<int>((f[3] - p[1]) * scale));
  }
};

TEST_F(PanelWindowsGui, TheEditorShowsTheOpeningsOfAWall) {
  const hg::Handle main = gn::createmainwindow();
  hg::setappdata(main, "ActiveSun", rt::Value(0.0));
  hg::setappdata(main, "ObjectHeight", rt::Value(3.0));
  gn::createverticalpanel(main, rt::Matrix({{0, 0}, {4, 0}}).to_value());
  const hg::Handle wall =
      hg::findobj(gn::appnumber(main, "axes2D"), {{"Tag", rt::Value("Vpanel")}}).at(0);
  hg::setappdata(wall, "windows",
                 gn::windowlist({gn::rectanglewindow(1, 1.5, {0.5, NaN, 1, NaN}),
                                 gn::circlewindow(0.6, 8, 22.5, {NaN, 0.5, NaN, 0.8})}));
  hg::setappdata(main, "SelectedObject", rt::Value(wall));
  hg::set(hg::kRoot, "CurrentFigure", rt::Value(main));
  gn::panelwindows("init");
  const hg::Handle ed = tagged_figure("PanelWindows");
  ASSERT_NE(ed, 0);
  const hg::Handle ax = gn::appnumber(ed, "axes");
  clickat(ax, 1, 1.75);  // selects the rectangle: its four control points show
  const QImage picture = showandsave(ed, "panelwindows");
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(at(picture, ed, ax, 1.2, 2.0), QColor(Qt::white)) << "inside the rectangle";
  EXPECT_EQ(at(picture, ed, ax, 2.9, 1.6), QColor(Qt::white)) << "inside the circle";
  EXPECT_NE(at(picture, ed, ax, 2.0, 0.5), QColor(Qt::white)) << "the wall's face";

  clickat(ax, 1, 1.75, hg::Button::Right);
  const std::vector<hg::Handle> dlg =
      hg::findall(hg::kRoot, {{"Name", rt::Value("Window size & position")}});
  ASSERT_EQ(dlg.size(), 1u);
  const QImage sized = showandsave(dlg[0], "windowsize");
  EXPECT_FALSE(sized.isNull());
  // A click on the right distance opens its entry with the keyboard focus: typing goes in.
  const hg::Handle rect = hg::findobj(ax, {{"Tag", rt::Value("window")}}).back();
  // The dialog's own focus widget, whichever window of the display is active meanwhile.
  QTimer::singleShot(300, scope(), [this, d = dlg[0]] {
    QWidget* f = window(d) ? window(d)->focusWidget() : nullptr;
    ASSERT_NE(f, nullptr);
    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f, "1");
    QTest::keyClick(f, Qt::Key_Return);
  });
  // A failed check must not leave the entry waiting.
  QTimer::singleShot(5000, scope(), [d = dlg[0]] {
    for (hg::Handle h : hg::findall(d, {{"Tag", rt::Value("TempEditButton")}}))
      hg::delete_object(h);
  });
  clickat(hg::findobj(dlg[0], {{"Type", rt::Value("axes")}}).at(0), 0.75, 0);
  settle();
  const std::vector<double> pos = hg::get(rect, "UserData").field("position").to_doubles();
  EXPECT_TRUE(std::isnan(pos[0]));
  EXPECT_EQ(pos[1], 1);
  hg::key(dlg[0], hg::key_of_character(27));
  settle();
  hg::key(ed, hg::key_of_character(27));
  settle();
  EXPECT_FALSE(hg::ishandle(ed));
  EXPECT_EQ(gn::windowcount(hg::getappdata(wall, "windows")), 2u);
}

}  // namespace
