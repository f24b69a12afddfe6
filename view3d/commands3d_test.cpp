// Presses, double clicks and resizes in a 3D window opened on a model file: the view drags are
// the main dispatcher's, with no main window open.
#include "view3d/commands3d.hpp"

#include <gtest/gtest.h>

#include <array>

#include "platform/graphics/events.hpp"
#include "ui/appdata.hpp"
#include "view3d/axes3d.hpp"
#include "view3d/view3d_testutil.hpp"
#include "view3d/window3d.hpp"

namespace {

// The motion callback that stays installed once a drag has ended.
constexpr const char* kIdle = "gnomara('PointerPosition')";

// Opens a real 3D window from a saved model file for each test. Both handles are NAN, which is no
// valid handle, until SetUp has found the window.
struct Commands3D : gn::testing::View3DTest {
  hg::Handle fig = NAN, ax = NAN;
  void SetUp() override {
    View3DTest::SetUp();
    const std::string site = tmp.file("site.gnomara");
    gn::testing::savesite(site);
    gn::gnomara3d({rt::Value(site)});
    // A fatal assertion, because taking the front of an empty list would be undefined.
    ASSERT_EQ(windows3d().size(), 1u);
    fig = windows3d().front();
    ax = axes(fig);
    idle();
  }
  // Removes the callbacks and the pointer a drag leaves, so that a later check sees only what the
  // next press installs.
  void idle() const {
    hg::set(fig, {{"WindowButtonMotionFcn", ""}, {"WindowButtonUpFcn", ""}, {"Pointer", "arrow"}});
  }
  std::string callback(const char* name) const { return hg::get_callback(fig, name).text(); }
  // The model must contain an object with this tag, as front needs a list that is not empty.
  hg::Handle copy(const char* tag) const { return tagged(fig, tag).front(); }
  // A double click on an object copy.
  static void doubleclick(hg::Handle h) {
    // The last argument is the click count, which makes this a double click.
    hg::press_on(h, hg::PointerEvent(3, 3, hg::Button::Left, {}, 2));
  }
};

// Runs each mode and button combination on the background and on an object, since a single click
// on an object has to start the same drag.
TEST_F(Commands3D, PressesInstallTheDragsOfTheCameraMode) {
  struct Case {
    const char* mode;
    hg::Button button;
    hg::Modifiers mods;
    const char* motion;
    const char* pointer;
  };
  const hg::Modifiers none, shift{true, false, false}, ctrl{false, true, false};
  // Shift with the left button acts like the middle button, and control with the left like the
  // right one. The three spellings of "on shoulder" show that the mode is compared without regard
  // to case.
  const Case cases[] = {
      {"normal", hg::Button::Left, none, "Move3D", "PointerRZM"},
      {"normal", hg::Button::Left, shift, "Zoom3D", "PointerZoom"},
      {"normal", hg::Button::Middle, none, "Zoom3D", "PointerZoom"},
      {"normal", hg::Button::Right, none, "Rotate3D", "PointerRZM"},
      {"normal", hg::Button::Left, ctrl, "Rotate3D", "PointerRZM"},
      {"on shoulder", hg::Button::Left, none, "TurnLeftRight", "PointerRZM"},
      {"On Shoulder", hg::Button::Left, shift, "CameraAngle", "PointerZoom"},
      {"ON SHOULDER", hg::Button::Right, none, "MoveForwardBackward", "PointerRZM"},
  };
  for (const Case& c : cases) {
    for (bool onobject : {false, true}) {
      SCOPED_TRACE(std::string(c.motion) + (onobject ? " on an object" : ""));
      // Without this, callbacks from the previous case could make a press that installs nothing
      // pass.
      idle();
      hg::setappdata(fig, "CameraMode", rt::Value(c.mode));
      const hg::PointerEvent e(3, 3, c.button, c.mods);
      if (onobject)
        hg::press_on(copy("Prism"), e);  // a single click on an object navigates too
      else
        hg::press(fig, e);
      EXPECT_EQ(callback("WindowButtonMotionFcn"), std::string("gnomara('") + c.motion + "')");
      EXPECT_EQ(callback("WindowButtonUpFcn"), "gnomara('EndRotateZoomMove')");
      EXPECT_EQ(hg::get_string(fig, "Pointer"), "custom");
      EXPECT_EQ(hg::get(fig, "PointerShapeCData"), hg::getappdata(fig, c.pointer));
      // The press stores the camera target as it stood when the drag began.
      EXPECT_EQ(hg::getappdata(fig, "cameratarget"), hg::get(ax, "CameraTarget"));
    }
  }
  // A double click on the background starts nothing.
  idle();
  hg::press(fig, hg::PointerEvent(3, 3, hg::Button::Left, {}, 2));
  EXPECT_EQ(callback("WindowButtonMotionFcn"), "");
  // The recorded type shows that the press did reach the handler and was taken as a double click,
  // not that it was lost.
  EXPECT_EQ(hg::getappdata(fig, "OldSelectionType"), rt::Value("open"));
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(Commands3D, ADragOrbitsTheCameraThroughTheMainDispatcher) {
  const rt::Value before = hg::get(ax, "CameraPosition");
  // In the default mode the right button starts a rotation; two motions follow, so the orbit runs
  // for more than one step.
  hg::press(fig, hg::PointerEvent(100, 100, hg::Button::Right));
  hg::motion(fig, 140, 110);
  hg::motion(fig, 180, 120);
  hg::release(fig, hg::PointerEvent(180, 120, hg::Button::Right));
  EXPECT_NE(hg::get(ax, "CameraPosition"), before);
  // The release puts back the idle motion callback and drops the button-up one, so the drag cannot
  // go on.
  EXPECT_EQ(callback("WindowButtonMotionFcn"), kIdle);
  EXPECT_EQ(callback("WindowButtonUpFcn"), "");
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
  hg::motion(fig, 10, 10);  // the idle read-out of a window without a plan does nothing
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(Commands3D, DoubleClickTogglesOutlineAndFill) {
  const hg::Handle prism = copy("Prism");
  const rt::Value colour = hg::getappdata(prism, "couleur");
  // Green edges make sure that the black outline and the later "none" are both results of the
  // toggling.
  hg::set(prism, "EdgeColor", rt::Value::row({0, 1, 0}));  // whatever edges it had
  doubleclick(prism);
  EXPECT_EQ(hg::get(prism, "FaceColor"), rt::Value("none"));
  EXPECT_EQ(hg::get(prism, "EdgeColor"), rt::Value::row({0, 0, 0}));  // on white
  doubleclick(prism);
  EXPECT_EQ(hg::get(prism, "FaceColor"), colour);
  // Filling does not bring the green edges back.
  EXPECT_EQ(hg::get(prism, "EdgeColor"), rt::Value("none"));

  // On a black background the outline is white.
  gn::changebackgroundcolor3d(fig, rt::Value::row({0, 0, 0}));
  const hg::Handle panel = copy("Hpanel");
  doubleclick(panel);
  EXPECT_EQ(hg::get(panel, "EdgeColor"), rt::Value::row({1, 1, 1}));

  // Copies that keep their look: a solar panel showing map colours, measuring meshes.
  const hg::Handle spanel = copy("Spanel");
  // Interpolated faces take their colours from CData, so both are set in one call.
  hg::set(spanel, {{"CData", rt::Value::zeros({3, 1})}, {"FaceColor", "interp"}});
  doubleclick(spanel);
  EXPECT_EQ(hg::get(spanel, "FaceColor"), rt::Value("interp"));
  // With a plain colour again, the same panel toggles like the others, which shows that the face
  // colour decides and not the tag alone.
  hg::set(spanel, "FaceColor", hg::getappdata(spanel, "couleur"));  // its map reset
  doubleclick(spanel);
  EXPECT_EQ(hg::get(spanel, "FaceColor"), rt::Value("none"));
  const hg::Handle mesh = copy("Hmesh");
  doubleclick(mesh);
  // A measuring mesh has a tag that is never toggled, so its interpolated faces stay.
  EXPECT_EQ(hg::get(mesh, "FaceColor"), rt::Value("interp"));
  EXPECT_EQ(callback("WindowButtonMotionFcn"), "");  // no drag from a double click
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(Commands3D, PrintToolAsksForThePictureFile) {
  // Has to exist before the click, so that it can answer the file dialog in place of a user.
  gn::testing::ScriptedDialogs dialogs;  // answers with a cancel
  app.click(gn::handleof(fig, "print"));
  EXPECT_EQ(dialogs.title, "Print window");
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(Commands3D, ResizeAppliesTheBackgroundAgain) {
  // Written straight to the application data, so the figure and axes keep their old colour until
  // the resize handler applies this one.
  hg::setappdata(fig, "BackGroundColor", rt::Value::row({0, 0, 0.5}));
  hg::resize(fig, 640, 480);
  EXPECT_EQ(hg::get(fig, "Color"), rt::Value::row({0, 0, 0.5}));
  EXPECT_EQ(hg::get(ax, "Color"), rt::Value::row({0, 0, 0.5}));
  // Dark blue at 0.5 calls for a white marker.
  EXPECT_EQ(hg::get(gn::handleof(fig, "viewpoint3D"), "Color"), rt::Value::row({1, 1, 1}));
  EXPECT_TRUE(app.errors().empty());
}

}  // namespace

namespace {

// Needs only a bare figure with the axes, because changebackgroundcolor3d reads nothing but
// "axes3D" from the window.
TEST(BackgroundColour3D, MarkerTakesTheContrastingColour) {
  hg::HeadlessApp app;
  const hg::Handle fig = hg::figure({{"Tag", "Gnomara3D"}});
  const hg::Handle ax = gn::createaxes3d(fig);
  hg::setappdata(fig, "axes3D", rt::Value(ax));
  const hg::Handle marker = hg::findall(ax, {{"Tag", rt::Value("viewpoint3D")}}).front();
  struct Case {
    rt::Value background, marker;
  };
  const rt::Value black = rt::Value::row({0, 0, 0}), white = rt::Value::row({1, 1, 1});
  // Full blue still gets a black marker, while medium grey gets a white one, so the choice is not
  // a plain average of the three channels: blue averages a third, grey a half.
  for (const Case& c : {Case{white, black}, {rt::Value::row({0, 0, 1}), black}, {black, white},
                        {rt::Value::row({0.5, 0.5, 0.5}), white}}) {
    gn::changebackgroundcolor3d(fig, c.background);
    EXPECT_EQ(hg::get(marker, "Color"), c.marker);
    EXPECT_EQ(hg::getappdata(fig, "BackGroundColor"), c.background);
    EXPECT_EQ(hg::get(fig, "Color"), c.background);
    // The axis lines take the background colour too, which makes them disappear into it.
    for (const char* p : {"Color", "XColor", "YColor", "ZColor"}) EXPECT_EQ(hg::get(ax, p), c.background);
  }
}

}  // namespace
