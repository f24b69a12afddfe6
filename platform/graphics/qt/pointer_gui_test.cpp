// Pointer input on a figure's drawing area: presses, motion and releases reach the model
// with the platform's selection types and figure pixel coordinates.
#include <QtGui/QCursor>
#include <QtGui/QFontInfo>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "platform/graphics/qt/qtfixture.hpp"

namespace {

using hgqt::testing::QtTest;
using rt::Value;

Value rect(double x, double y, double w, double h) { return Value::row({x, y, w, h}); }

class QtPointer : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    fig = hg::figure({{"Position", rect(101, 101, 300, 200)}});
    settle();
  }
  hg::Handle fig{};
};

// The root's PointerLocation is where the pointer is, not where the last press inside the
// program was (a press on a window's frame, say, never reaches the program).
TEST_F(QtPointer, PointerLocationIsWhereThePointerIs) {
  QTest::mouseClick(widget(fig), Qt::LeftButton, {}, QPoint(50, 50));
  QScreen* screen = QGuiApplication::primaryScreen();
  const int h = screen->geometry().height();
  for (const QPoint at : {QPoint(700, 300), QPoint(20, h - 40)}) {
    QCursor::setPos(screen, at);
    QTest::qWait(50);
    if (QCursor::pos(screen) != at) GTEST_SKIP() << "the pointer cannot be moved here";
    EXPECT_EQ(hg::get(hg::kRoot, "PointerLocation"), Value::row({at.x() + 1.0, double(h - at.y())}));
  }
  hg::set(hg::kRoot, "Units", "normalized");
  const QPoint at = QCursor::pos(screen);
  const rt::Value loc = hg::get(hg::kRoot, "PointerLocation");
  EXPECT_NEAR(loc[0], at.x() / double(screen->geometry().width()), 1e-9);
  hg::set(hg::kRoot, "Units", "pixels");
}

TEST_F(QtPointer, PressesGiveTheirSelectionType) {
  std::vector<std::string> seen;
  hg::set(fig, "WindowButtonDownFcn", [&] { seen.push_back(hg::get_string(fig, "SelectionType")); });
  QWidget* area = widget(fig);
  const QPoint at(50, 50);
  QTest::mouseClick(area, Qt::LeftButton, {}, at);
  QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, at);
  QTest::mouseClick(area, Qt::MiddleButton, {}, at);
  QTest::mouseClick(area, Qt::RightButton, {}, at);
  QTest::mouseClick(area, Qt::LeftButton, Qt::ControlModifier, at);
  // A double click: a press, then the second press that Qt reports as the double click.
  QTest::mouseClick(area, Qt::LeftButton, {}, at);
  QTest::mouseDClick(area, Qt::LeftButton, {}, at);
  EXPECT_EQ(seen, (std::vector<std::string>{"normal", "extend", "extend", "alt", "alt", "normal", "open"}));
}

TEST_F(QtPointer, DragRunsDownMotionAndUpWithFigurePixels) {
  std::vector<std::string> seen;
  auto log = [&](const char* what) {
    return [&seen, this, what] {
      const Value p = hg::get(fig, "CurrentPoint");
      seen.push_back(std::string(what) + " " + std::to_string(int(p[0])) + "," + std::to_string(int(p[1])));
    };
  };
  hg::set(fig, {{"WindowButtonDownFcn", log("down")}, {"WindowButtonMotionFcn", log("move")},
                {"WindowButtonUpFcn", log("up")}});
  QWidget* area = widget(fig);
  // Qt's (10, 20) from the top-left of a 200 pixel high area is (11, 180) from the bottom-left.
  QTest::mousePress(area, Qt::LeftButton, {}, QPoint(10, 20));
  QTest::mouseMove(area, QPoint(30, 40));
  QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(30, 40));
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), "down 11,180");
  EXPECT_EQ(seen[seen.size() - 2], "move 31,160");
  EXPECT_EQ(seen.back(), "up 31,160");
}

TEST_F(QtPointer, WindowMovedByTheUserMovesItsPosition) {
  const double screen_h = hg::get(hg::kRoot, "ScreenSize")[3];
  window(fig)->move(50, int(screen_h) - 400);
  settle();
  // The move places the window's frame; a window manager's frame, when it has framed the
  // window by then, lies around the area.
  const QPoint frame = window(fig)->geometry().topLeft() - window(fig)->frameGeometry().topLeft();
  const hg::Rect r = hg::pixel_position(fig);
  EXPECT_EQ(r[0], 51 + frame.x());
  EXPECT_EQ(r[1], 201 - frame.y());  // the area's bottom row is 200 rows below the window's top
  EXPECT_EQ(r[2], 300);
}

TEST_F(QtPointer, MultiLineEditKeepsItsLines) {
  const hg::Handle edit = hg::uicontrol(fig, {{"Style", "edit"}, {"Max", 2},
                                              {"String", Value::cellstr({"one", "two"})},
                                              {"Position", rect(10, 10, 200, 80)}});
  auto* field = dynamic_cast<QPlainTextEdit*>(widget(edit));
  ASSERT_TRUE(field);
  EXPECT_EQ(field->toPlainText(), "one\ntwo");
  int calls = 0;
  hg::set(edit, "Callback", [&] { ++calls; });
  ASSERT_TRUE(activate(fig));
  field->setFocus();
  field->moveCursor(QTextCursor::End);
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClicks(field, "three");
  EXPECT_EQ(calls, 0);  // Return starts a line
  widget(fig)->setFocus();
  settle();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(rt::to_strings(hg::get(edit, "String")), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(QtPointer, PushButtonShowsItsPicture) {
  std::vector<double> v(4 * 6 * 3, 0.0);
  for (std::size_t i = 0; i < 24; ++i) v[i] = 1;  // red plane
  const hg::Handle b = hg::uicontrol(fig, {{"CData", Value::array({4, 6, 3}, v)},
                                           {"Position", rect(10, 10, 40, 30)}});
  auto* button = static_cast<QPushButton*>(widget(b));
  ASSERT_FALSE(button->icon().isNull());
  EXPECT_EQ(button->iconSize(), QSize(6, 4));
  EXPECT_EQ(button->icon().pixmap(QSize(6, 4)).toImage().pixelColor(2, 2), QColor(Qt::red));
}

// A button's label is written over its picture, both centred, as a colour-map chooser's
// buttons show a map's name over its colours.
TEST_F(QtPointer, PushButtonWritesItsLabelOverItsPicture) {
  const std::vector<double> white(16 * 100 * 3, 1.0);
  const hg::Handle b = hg::uicontrol(fig, {{"CData", Value::array({16, 100, 3}, white)},
                                           {"String", "Abc"},
                                           {"ForegroundColor", rt::Value::row({0, 0, 0})},
                                           {"Position", rect(10, 10, 120, 30)}});
  settle();
  const QImage shot = widget(b)->grab().toImage();
  const double dpr = shot.devicePixelRatio();
  int lo = shot.width(), hi = -1;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (qGray(shot.pixel(x, y)) < 60 && y > 3 * dpr && y < shot.height() - 3 * dpr &&
          x > 3 * dpr && x < shot.width() - 3 * dpr)
        lo = std::min(lo, x), hi = std::max(hi, x);
  ASSERT_GE(hi, lo) << "no label drawn";
  // The picture's white lies under the label, and the label sits in the middle.
  EXPECT_NEAR((lo + hi) / 2.0 / dpr, 60, 4);
  EXPECT_EQ(qGray(shot.pixel(int(lo - 2 * dpr), shot.height() / 2)), 255);
}

TEST_F(QtPointer, TextControlsTakeTheirFontAlignmentAndTooltip) {
  const hg::Handle t = hg::uicontrol(fig, {{"Style", "text"}, {"String", "Site"},
                                           {"FontName", "arial"}, {"FontSize", 12},
                                           {"FontWeight", "bold"}, {"HorizontalAlignment", "right"},
                                           {"TooltipString", "Name of the site"},
                                           {"Position", rect(10, 10, 120, 30)}});
  auto* label = static_cast<QLabel*>(widget(t));
  EXPECT_EQ(QFontInfo(label->font()).family(), "Liberation Sans");
  EXPECT_EQ(QFontInfo(label->font()).pixelSize(), 16);  // 12 points at 96 pixels per inch
  EXPECT_TRUE(label->font().bold());
  EXPECT_TRUE(label->alignment().testFlag(Qt::AlignRight));
  EXPECT_EQ(label->toolTip(), "Name of the site");
  hg::set(t, "HorizontalAlignment", "left");
  EXPECT_TRUE(label->alignment().testFlag(Qt::AlignLeft));
}

}  // namespace
