// The view drags of the main window as a user makes them with the pointer, press to release:
// each redraws the view it drags and no other, and a drag of the 3D camera sends none of the
// scene to the GPU again.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <array>
#include <cstdint>
#include <string>

#include "app/app_gui_testutil.hpp"
#include "app/startup.hpp"
#include "bench/benchtown.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/axesview.hpp"
#include "scene/stlobject.hpp"

namespace {

class ViewDragsGui : public gn::testing::DispatchedQtTest {
 protected:
  void SetUp() override {
    DispatchedQtTest::SetUp();
    gn::gnomara_program({});
    fig = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}).at(0);
    hg::setappdata(fig, "NoUpdates", 1.0);
    gn::createstl(fig, gn::bench::townimport(2000), "create");
    hg::setappdata(fig, "NoUpdates", 0.0);
    const char* keys[3] = {"axes2D", "axes3D", "axesS"};
    for (std::size_t k = 0; k < 3; ++k) {
      views[k] = hgqt::axes_view(hg::getappdata(fig, keys[k]).scalar());
      ASSERT_NE(views[k], nullptr) << keys[k];
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window(fig), 5000));
    settle();
  }
  void TearDown() override {
    hg::setappdata(fig, "SaveStatus", 1.0);
    hg::request_close(fig);
    settle();
    DispatchedQtTest::TearDown();
  }

  // Frames each view has shown: the plan, the 3D view, the sun chart.
  std::array<std::uint64_t, 3> frames() const {
    return {views[0]->frames_shown(), views[1]->frames_shown(), views[2]->frames_shown()};
  }

  // A drag with `button` and `modifiers` in view `v` (0 the plan, 1 the 3D view), from a third
  // of its width and height (off the view point in the middle of the plan), in three moves of
  // (dx, dy) pixels, each drawn before the next. `motion` is the drag's motion action.
  void drag(std::size_t v, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int dx,
            int dy) {
    QWidget* area = widget(fig);
    const hg::Rect r = hg::pixel_position(views[v]->axes());
    QPoint at(static_cast<int>(r[0] + r[2] / 3),
              area->height() - static_cast<int>(r[1] + r[3] / 3));
    QTest::mouseMove(area, at);
    settle();
    QTest::mousePress(area, button, modifiers, at);
    settle();
    motion = hg::get_string(fig, "WindowButtonMotionFcn");
    for (int k = 0; k < 3; ++k) {
      at += QPoint(dx, dy);
      QTest::mouseMove(area, at);
      settle();
    }
    QTest::mouseRelease(area, button, modifiers, at);
    settle();
  }

  hg::Handle fig = 0;
  std::array<hgqt::AxesView*, 3> views{};
  std::string motion;
};

// Every drag of the plan and of the 3D camera, press, moves and release: the view dragged
// shows a frame for each move, the others none.
TEST_F(ViewDragsGui, ADragRedrawsOnlyTheViewDragged) {
  struct Case {
    const char* name;
    std::size_t view;
    Qt::KeyboardModifiers modifiers;
    const char* motion;
  };
  for (const Case& c : {Case{"plan pan", 0, {}, "gnomara('Move2D')"},
                        {"plan zoom", 0, Qt::ShiftModifier, "gnomara('Zoom2D')"},
                        {"3D pan", 1, {}, "gnomara('Move3D')"},
                        {"3D zoom", 1, Qt::ShiftModifier, "gnomara('Zoom3D')"},
                        {"3D orbit", 1, Qt::ControlModifier, "gnomara('Rotate3D')"}}) {
    const std::array<std::uint64_t, 3> before = frames();
    drag(c.view, Qt::LeftButton, c.modifiers, 9, 6);
    const std::array<std::uint64_t, 3> after = frames();
    EXPECT_EQ(motion, c.motion) << c.name;
    EXPECT_GE(after[c.view], before[c.view] + 3) << c.name << ": a frame for each move";
    for (std::size_t v = 0; v < 3; ++v)
      if (v != c.view) {
        EXPECT_EQ(after[v], before[v]) << c.name << ", view " << v;
      }
  }
}

// The 3D camera's drags change the camera alone: the frames draw the scene from the buffers
// already on the GPU.
TEST_F(ViewDragsGui, ACameraDragSendsNothingToTheGpu) {
  for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ShiftModifier},
                                  Qt::KeyboardModifiers{Qt::ControlModifier}}) {
    const std::uint64_t frames3d = views[1]->frames_shown(), sent = views[1]->bytes_uploaded();
    drag(1, Qt::LeftButton, m, 9, 6);
    EXPECT_GT(views[1]->frames_shown(), frames3d) << m;
    EXPECT_EQ(views[1]->bytes_uploaded(), sent) << m;
  }
}

}  // namespace
