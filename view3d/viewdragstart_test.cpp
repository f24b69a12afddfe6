/*
 * Simulates presses, motions and releases on a main window and checks what a view drag leaves
 * there: the motion and release callbacks, the pointer and the app data recorded at the press.
 * Callbacks are compared as text, so an unchanged idle text shows that no drag was installed. A
 * press that starts a drag stays in force until a release, so the tests call idle() between
 * presses to judge each one alone. One test calls the start function with a given mode, and the
 * last follows a whole drag through to the moved axis limits.
 */
#include "view3d/viewdragstart.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "platform/graphics/events.hpp"

namespace {

constexpr const char* kIdle = "gnomara('PointerPosition')";

// A fresh main window pressed on its empty plan or 3D view.
struct ViewDragStart : gn::testing::MainWindowFixture {
  hg::Handle ax2 = NAN, ax3 = NAN;

  // The base fixture must run first: the axes lookup and idle() both need its window.
  void SetUp() override {
    MainWindowFixture::SetUp();
    ax2 = tagged("axes2D");
    ax3 = tagged("axes3D");
    idle();
  }
  // The window between drags: the idle read-out and no release action.
  void idle() const {
    hg::set(fig,
            {{"WindowButtonMotionFcn", kIdle}, {"WindowButtonUpFcn", ""}, {"Pointer", "arrow"}});
    // An emptied lastcp tells the cases apart later: it stays empty when a press is refused and
    // holds the pixel point once a plan or 3D start was entered.
    hg::setappdata(fig, "lastcp", rt::Value());
  }
  // An empty pixel of axes ax: a quarter of its size from its lower-left corner, away from
  // the view point at the centre of the plan.
  static std::array<double, 2> empty(hg::Handle ax) {
    // The rectangle is left, bottom, width, height: 10, 20, 400, 200 gives the pixel (110, 70).
    const hg::Rect r = hg::pixel_position(ax);
    return {r[0] + r[2] / 4, r[1] + r[3] / 4};
  }
  std::string callback(const char* name) const { return hg::get_callback(fig, name).text(); }
  rt::Value key(const char* name) const { return hg::getappdata(fig, name); }
};

TEST_F(ViewDragStart, EachPressKindInstallsItsDrag) {
  struct Case {
    bool plan;
    // Compared without regard to case, and only for the 3D view: "On Shoulder" switches the
    // actions there, "sun" falls back to the normal ones, and a plan drag ignores it.
    const char* camera;
    hg::Button button;
    hg::Modifiers mods;
    const char* motion;
    const char* pointer;
  };
  // Shift with the left button counts as an extend press, like the middle button; ctrl with the
  // left button counts as alt, like the right one.
  const hg::Modifiers none, shift{true, false, false}, ctrl{false, true, false};
  const std::vector<Case> cases = {
      {true, "normal", hg::Button::Left, none, "Move2D", "PointerRZM"},
      {true, "normal", hg::Button::Left, shift, "Zoom2D", "PointerZoom"},
      {true, "on shoulder", hg::Button::Middle, none, "Zoom2D", "PointerZoom"},
      {false, "normal", hg::Button::Left, none, "Move3D", "PointerRZM"},
      {false, "sun", hg::Button::Middle, none, "Zoom3D", "PointerZoom"},
      {false, "normal", hg::Button::Right, none, "Rotate3D", "PointerRZM"},
      {false, "On Shoulder", hg::Button::Left, none, "TurnLeftRight", "PointerRZM"},
      {false, "on shoulder", hg::Button::Left, shift, "CameraAngle", "PointerZoom"},
      {false, "on shoulder", hg::Button::Left, ctrl, "MoveForwardBackward", "PointerRZM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.motion);
    idle();
    hg::setappdata(fig, "CameraMode", rt::Value(c.camera));
    // Set before the press, which has to copy both values into the window's app data.
    hg::set(ax3, {{"CameraTarget", rt::Value::row({1, 2, 3})}, {"CameraViewAngle", 17}});
    const std::array<double, 2> p = empty(c.plan ? ax2 : ax3);
    hg::press(fig, hg::PointerEvent(p[0], p[1], c.button, c.mods));
    EXPECT_EQ(callback("WindowButtonMotionFcn"), std::string("gnomara('") + c.motion + "')");
    EXPECT_EQ(callback("WindowButtonUpFcn"),
              c.plan ? "gnomara('EndZoomMove')" : "gnomara('EndRotateZoomMove')");
    EXPECT_EQ(hg::get_string(fig, "Pointer"), "custom");
    EXPECT_EQ(hg::get(fig, "PointerShapeCData"), key(c.pointer));
    EXPECT_EQ(key("lastcp"), rt::Value::row({p[0], p[1]}));
    EXPECT_EQ(key("OldSelectionType"), hg::get(fig, "SelectionType"));
    if (!c.plan) {
      EXPECT_EQ(key("cameratarget"), rt::Value::row({1, 2, 3}));
      EXPECT_EQ(key("cameraviewangle"), rt::Value(17.0));
    }
  }
  EXPECT_TRUE(app.errors().empty());
}

// The selection type is stored before the refusals and lastcp after them. A double click therefore
// leaves "open" with an empty lastcp, while a right press on the plan gets as far as storing its
// point.
TEST_F(ViewDragStart, PressesThatStartNothing) {
  const std::array<double, 2> plan = empty(ax2), view3d = empty(ax3);
  // A right press on the plan picks objects instead of dragging: only the press is kept.
  hg::press(fig, hg::PointerEvent(plan[0], plan[1], hg::Button::Right));
  EXPECT_EQ(callback("WindowButtonMotionFcn"), kIdle);
  EXPECT_EQ(callback("WindowButtonUpFcn"), "");
  EXPECT_EQ(key("lastcp"), rt::Value::row({plan[0], plan[1]}));
  EXPECT_EQ(key("OldSelectionType"), rt::Value("alt"));

  // A double click, and any press while a drawing tool runs.
  struct Case {
    std::array<double, 2> at;
    int clicks;
    bool drawing;
    const char* type;
  };
  for (const Case& c : {Case{plan, 2, false, "open"},
                        {view3d, 2, false, "open"},
                        {plan, 1, true, "normal"},
                        {view3d, 1, true, "normal"}}) {
    idle();
    // An empty value means that no drawing tool runs, so the double-click cases are refused for
    // their click count alone.
    hg::setappdata(fig, "CurrentFunction", c.drawing ? rt::Value("polygon") : rt::Value());
    hg::press(fig, hg::PointerEvent(c.at[0], c.at[1], hg::Button::Left, {}, c.clicks));
    EXPECT_EQ(callback("WindowButtonMotionFcn"), kIdle) << c.clicks << c.drawing;
    EXPECT_EQ(callback("WindowButtonUpFcn"), "");
    EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
    EXPECT_TRUE(key("lastcp").isempty());
    EXPECT_EQ(key("OldSelectionType"), rt::Value(c.type));
  }
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(ViewDragStart, ModeChoosesTheViewWhateverIsPressed) {
  const std::array<double, 2> plan = empty(ax2);
  // Leaves the pointer over the plan and the selection type at "alt", which the direct calls below
  // read from the window.
  hg::press(fig, hg::PointerEvent(plan[0], plan[1], hg::Button::Right));
  idle();
  gn::gnomara({rt::Value("StartRZM3")});  // the 3D view's own button-down action
  EXPECT_EQ(callback("WindowButtonMotionFcn"), "gnomara('Rotate3D')");
  idle();
  gn::startrzm("2D");
  EXPECT_EQ(callback("WindowButtonMotionFcn"), kIdle);  // a right press: objects are picked
  // Turns the selection type back to "normal"; idle() then wipes the drag this press started.
  hg::press(fig, hg::PointerEvent(plan[0], plan[1]));
  idle();
  // An unknown mode is not an empty one: the view under the pointer is not looked up, and lastcp
  // stays empty.
  gn::startrzm("side");
  EXPECT_EQ(callback("WindowButtonMotionFcn"), kIdle);
  EXPECT_TRUE(key("lastcp").isempty());
  gn::startrzm("3D");
  EXPECT_EQ(callback("WindowButtonMotionFcn"), "gnomara('Move3D')");
}

TEST_F(ViewDragStart, PressMoveReleasePansThePlan) {
  hg::set(fig, "Position", rt::Value::row({10, 10, 1000, 700}));
  hg::set(ax2, {{"XLim", rt::Value::row({-100, 100})}, {"YLim", rt::Value::row({-100, 100})}});
  // Taken after the window is resized, since the pixel place of the axes depends on its size.
  const std::array<double, 2> p = empty(ax2);
  hg::press(fig, hg::PointerEvent(p[0], p[1]));
  hg::motion(fig, p[0] + 40, p[1]);
  hg::motion(fig, p[0] + 100, p[1]);  // 100 pixels of a 1000-pixel window: a tenth of 200 m
  hg::release(fig, hg::PointerEvent(p[0] + 100, p[1]));
  const rt::Value x = hg::get(ax2, "XLim"), y = hg::get(ax2, "YLim");
  // The limits move against the pointer: 100 / 1000 * 200 = 20, so -100 becomes -120 and 100
  // becomes 80, although the motion came in two steps.
  EXPECT_NEAR(x[0], -120, 1e-9);
  EXPECT_NEAR(x[1], 80, 1e-9);
  EXPECT_NEAR(y[0], -100, 1e-9);
  EXPECT_NEAR(y[1], 100, 1e-9);
  // The release ends the drag: back to the idle read-out and the arrow.
  EXPECT_EQ(callback("WindowButtonMotionFcn"), kIdle);
  EXPECT_EQ(callback("WindowButtonUpFcn"), "");
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
  // With the drag over, moving the pointer back must not pan the plan again.
  hg::motion(fig, p[0], p[1]);
  EXPECT_NEAR(hg::get(ax2, "XLim")[0], -120, 1e-9);
  EXPECT_TRUE(app.errors().empty());
}

}  // namespace
