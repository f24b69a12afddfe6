// Objects deleted while Qt still delivers an event to their widgets: a callback that waits
// inside a control's own press may see that control deleted by what runs meanwhile; its widget
// must outlive the press, and go once the press is over.
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/qt/qtfixture.hpp"

namespace {

using hgqt::testing::QtTest;
using rt::Value;

class QtDeletion : public QtTest {};

// A label whose right press opens a wait; a button clicked meanwhile deletes the label (a colour
// bar redrawn with another number of labels), then the wait ends.
TEST_F(QtDeletion, AControlDeletedUnderAWaitInItsOwnPressOutlivesThePress) {
  const hg::Handle fig = hg::figure({{"Position", Value::row({200, 200, 300, 150})}});
  const hg::Handle label = hg::uicontrol(
      fig, {{"Style", "text"}, {"String", "10"}, {"Position", Value::row({20, 80, 60, 20})}});
  const hg::Handle step = hg::uicontrol(fig, {{"String", ">"},
                                              {"Position", Value::row({20, 20, 40, 30})},
                                              {"Callback", [label] { hg::delete_object(label); }}});
  hg::set(fig, "Visible", "on");
  settle();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window(fig), 5000));

  QPointer<QWidget> pressed = widget(label);
  bool alive_after_wait = false;
  hg::set(label, "ButtonDownFcn", [&] {
    QTimer::singleShot(50, scope(), [&] {
      QTest::mouseClick(widget(step), Qt::LeftButton);
      // The wait ends once what the click left behind has been delivered.
      QTimer::singleShot(50, scope(), [fig] { hg::uiresume(fig); });
    });
    hg::uiwait(fig);
    alive_after_wait = !pressed.isNull();
  });
  // Through the window, as the window system delivers a user's press.
  QWindow* win = window(fig)->windowHandle();
  const QPoint at = pressed->mapTo(window(fig), QPoint(5, 5));
  QTest::mousePress(win, Qt::RightButton, {}, at);
  EXPECT_FALSE(hg::ishandle(label));
  EXPECT_TRUE(alive_after_wait) << "freed while its press was still delivered";
  QTest::mouseRelease(win, Qt::RightButton, {}, at);
  settle();
  EXPECT_TRUE(pressed.isNull()) << "the widget goes once the press is over";
}

}  // namespace
