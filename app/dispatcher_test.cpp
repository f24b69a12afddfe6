/*
 * Exercises the editor's dispatcher through the callback strings that controls carry, and checks
 * what each action leaves behind. Most tests start from a fresh main window, plant a marker whose
 * press names an action, press it or run the action by name, and then read back the window's
 * callbacks, pointer, application data and printed text. The actions take their input from
 * application data on the window, its objects and the root, so each test stores that state before
 * it triggers anything. The last two tests need no main window: they check how a motion action is
 * paired with the release that ends it.
 */
#include "app/dispatcher.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "app/mainwindow.hpp"
#include "app/modelfile.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/modelfile.hpp"
#include "ui/tempedit.hpp"

namespace {

struct Dispatcher : gn::testing::MainWindowTest {
  hg::Handle fig = NAN;

  void SetUp() override {
    MainWindowTest::SetUp();
    fig = gn::createmainwindow();
  }

  // A marker in the plan whose press runs the action.
  hg::Handle marker(const std::string& action, const std::string& tag = "marker") {
    // The position matters to the control point test, which expects (2.5, -1.5) back from the
    // root. The action name is pasted between single quotes, so it must not contain a quote
    // itself.
    const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
    return hg::line(ax, {{"XData", 2.5},
                         {"YData", -1.5},
                         {"Marker", "o"},
                         {"Tag", tag},
                         {"ButtonDownFcn", "gnomara('" + action + "')"}});
  }

  std::string callback(const char* prop) const { return hg::get_callback(fig, prop).text(); }

  // Runs one action through the router, by the registered name, and returns what it printed.
  static std::string run(const std::string& action) {
    ::testing::internal::CaptureStdout();
    try {
      hg::call("gnomara", {rt::Value(action)});
    } catch (...) {
      ::testing::internal::GetCapturedStdout();  // give the console back before failing
      // Google Test allows one stdout capture at a time, so a capture left open by a throwing
      // action would break the next call of run as well as hide later output.
      throw;
    }
    return ::testing::internal::GetCapturedStdout();
  }
};

// Turns a selection type into the pointer event that produces it: shift with the left button for
// "extend", the right button for "alt", a click count of 2 for "open". Any other text, "normal"
// included, gives a plain left press.
hg::PointerEvent press_of(const std::string& kind) {
  if (kind == "extend") return {0, 0, hg::Button::Left, {.shift = true}};
  if (kind == "alt") return {0, 0, hg::Button::Right};
  if (kind == "open") return {0, 0, hg::Button::Left, {}, 2};
  return {0, 0, hg::Button::Left};
}

// The same press action can start different drags depending on the button and modifier:
// preparemoveVP moves on a plain press and lifts on a shift press. Rows with empty callbacks are
// presses that start no drag, though the pointer may still change, as for the right press on
// preparemoveCP.
TEST_F(Dispatcher, PressesInstallTheirDrag) {
  struct Case {
    const char* action;
    const char* press;
    const char* motion;  // "" when nothing is installed
    const char* release;
    const char* pointer;
  };
  const std::vector<Case> cases = {
      {"preparemoveSUN", "normal", "gnomara('moveSUN')", "drawnow;gnomara('endmoveSUN')", "fleur"},
      {"preparemoveVP", "normal", "gnomara('moveVP')", "drawnow;gnomara('endmoveVP')", "fleur"},
      {"preparemoveVP", "extend", "gnomara('liftVP')", "drawnow;gnomara('endliftVP')", "custom"},
      {"preparemoveCP", "normal", "gnomara('moveCP')", "gnomara('endmoveCP')", "fleur"},
      {"preparemoveCP", "alt", "", "", "fleur"},
      {"preparemoveRP", "normal", "gnomara('moveRP')", "gnomara('endmoveRP')", "arrow"},
      {"preparemoveA", "normal", "gnomara('moveA')", "gnomara('endmoveA')", "arrow"},
      {"preparemoveA", "extend", "", "", "arrow"},
      {"preparemoveVPW", "normal", "gnomara('moveVPW')", "gnomara('endmoveVPW')", "fleur"},
  };
  for (const Case& c : cases) {
    // Cleared before every row, so that a drag left by the previous row cannot pass for one
    // installed by this press, and an empty expectation really means nothing was installed.
    hg::set(fig, {{"WindowButtonMotionFcn", ""}, {"WindowButtonUpFcn", ""}, {"Pointer", "arrow"}});
    hg::press_on(marker(c.action), press_of(c.press));
    EXPECT_EQ(callback("WindowButtonMotionFcn"), c.motion) << c.action << " " << c.press;
    EXPECT_EQ(callback("WindowButtonUpFcn"), c.release) << c.action << " " << c.press;
    EXPECT_EQ(hg::get_string(fig, "Pointer"), c.pointer) << c.action << " " << c.press;
  }
  // Errors raised inside callbacks are looked up here. The streamed text is evaluated only when
  // the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

TEST_F(Dispatcher, ShiftPressOnTheViewPointStartsALift) {
  // The third coordinate is the height: the press must copy 4.5 into z0 on the pressed marker.
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({1, 2, 4.5}));
  const hg::Handle vp = marker("preparemoveVP", "viewpoint");
  hg::press_on(vp, press_of("extend"));
  EXPECT_EQ(callback("WindowButtonMotionFcn"), "gnomara('liftVP')");
  EXPECT_EQ(callback("WindowButtonUpFcn"), "drawnow;gnomara('endliftVP')");
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "custom");
  EXPECT_EQ(hg::get(fig, "PointerShapeCData"), hg::getappdata(fig, "PointerLift"));
  EXPECT_EQ(hg::getappdata(vp, "z0"), rt::Value(4.5));

  // While a polygon is drawn, presses on the view point are ignored.
  hg::set(fig, {{"WindowButtonMotionFcn", ""}, {"WindowButtonUpFcn", ""}});
  hg::setappdata(fig, "CurrentFunction", rt::Value("CreatePolygon"));
  hg::press_on(vp, press_of("normal"));
  EXPECT_EQ(callback("WindowButtonUpFcn"), "");

  // The release of the lift ends the drag, restores the read-out and marks the model changed.
  hg::setappdata(fig, "SaveStatus", rt::Value(1));
  run("endliftVP");
  EXPECT_EQ(callback("WindowButtonMotionFcn"), "gnomara('PointerPosition')");
  EXPECT_EQ(callback("WindowButtonUpFcn"), "");
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
  EXPECT_EQ(hg::getappdata(fig, "SaveStatus"), rt::Value(0));
}

TEST_F(Dispatcher, RightPressOnTheSunSwitchesItWithoutADrag) {
  const hg::Handle sun = marker("preparemoveSUN", "sun");
  // Emptied beforehand so that the last check shows neither press installed a release callback.
  hg::set(fig, "WindowButtonUpFcn", "");
  hg::press_on(sun, press_of("alt"));
  EXPECT_EQ(hg::getappdata(fig, "ActiveSun"), rt::Value(0));
  hg::press_on(sun, press_of("alt"));
  EXPECT_EQ(hg::getappdata(fig, "ActiveSun"), rt::Value(1));
  EXPECT_EQ(callback("WindowButtonUpFcn"), "");
}

TEST_F(Dispatcher, ControlPointPressKeepsItsStartInTheRoot) {
  hg::press_on(marker("preparemoveCP"), press_of("normal"));
  EXPECT_EQ(hg::getappdata(hg::kRoot, "Ptemp"), rt::Value::row({2.5, -1.5}));
}

// A release finishes the rotation or move only if a motion step came before it. Without one,
// SaveStatus stays 1, yet the drag callbacks are removed in both cases.
TEST_F(Dispatcher, RotateOrMoveReleasedWithoutMotionFinishesNothing) {
  struct Case {
    const char* motion;  // "" for a press and release without motion
    const char* release;
    double save_status;
  };
  for (const Case& c : {Case{"", "endrotateOBJ", 1}, Case{"", "endmoveOBJ", 1},
                        Case{"rotateOBJ", "endrotateOBJ", 0}, Case{"moveOBJ", "endmoveOBJ", 0}}) {
    // Put back for every row, because this root entry is the state of a press that has not moved
    // yet and a row with motion may leave it different.
    hg::setappdata(hg::kRoot, "GnomaraSelectionType", rt::Value("normal_wait"));
    hg::setappdata(fig, "SaveStatus", rt::Value(1));
    hg::set(fig, {{"WindowButtonMotionFcn", "gnomara('moveOBJ')"},
                  {"WindowButtonUpFcn", "gnomara('endmoveOBJ')"}});
    // Tests the first character, so the rows with an empty motion go straight to the release.
    if (*c.motion) run(c.motion);
    run(c.release);
    EXPECT_EQ(callback("WindowButtonMotionFcn"), "gnomara('PointerPosition')") << c.release;
    EXPECT_EQ(callback("WindowButtonUpFcn"), "") << c.release;
    EXPECT_EQ(hg::getappdata(fig, "SaveStatus"), rt::Value(c.save_status))
        << c.motion << " " << c.release;
  }
}

TEST_F(Dispatcher, RotationPointReleaseMovesTheAbsoluteCentreOnlyForAFreeCentre) {
  const hg::Handle rp = marker("preparemoveRP", "rotatepoint");
  hg::set(rp, {{"XData", 7.0}, {"YData", 3.0}});
  rt::Value handles = hg::getappdata(fig, "handles");
  handles.set_field("rotatepoint", rt::Value(rp));
  // The release action reaches the marker through the handles record, so the changed record has to
  // be stored on the window before the action runs.
  hg::setappdata(fig, "handles", handles);
  const hg::Handle obj = hg::patch(hg::getappdata(fig, "axes2D").scalar());
  hg::setappdata(fig, "SelectedObject", rt::Value(obj));
  struct Case {
    double index;
    rt::Value absolute;
  };
  // The object's own centre becomes (7, 3) in both rows. With index 2 the window's absolute centre
  // keeps (1, 1); with -1, the free centre, it follows to (7, 3).
  for (const Case& c : {Case{2, rt::Value::row({1, 1})}, Case{-1, rt::Value::row({7, 3})}}) {
    hg::setappdata(fig, "absoluteCentreRotation", rt::Value::row({1, 1}));
    hg::setappdata(obj, "indiceCentreRotation", rt::Value(c.index));
    run("endmoveRP");
    EXPECT_EQ(hg::getappdata(obj, "centreRotation"), rt::Value::row({7, 3})) << c.index;
    EXPECT_EQ(hg::getappdata(fig, "absoluteCentreRotation"), c.absolute) << c.index;
  }
}

TEST_F(Dispatcher, RendererSwitchesBackAndForth) {
  // The renderer action works on the root's current window, so the window under test is made
  // current first.
  hg::set(hg::kRoot, "CurrentFigure", rt::Value(fig));
  EXPECT_EQ(run("rendererC"), "Renderer: Z-Buffer\n");
  EXPECT_EQ(hg::get_string(fig, "Renderer"), "zbuffer");
  EXPECT_EQ(run("rendererC"), "Renderer: OpenGL\n");
  EXPECT_EQ(hg::get_string(fig, "Renderer"), "opengl");
}

TEST_F(Dispatcher, ArgumentsThatAreNoActionAndNoModelFile) {
  const auto other = app.home() / "notes.txt";
  std::ofstream(other) << "x";
  struct Case {
    std::string argument;
  };
  // Four ways to miss: an unknown word, an action in the wrong case, a model path that does not
  // exist, and an existing file with another extension.
  for (const Case& c : {Case{"foo"}, Case{"moveSun"},
                        Case{(app.home() / "missing.gnomara").string()}, Case{other.string()}})
    EXPECT_EQ(run(c.argument), " Unknown argument " + c.argument + "\n");
  EXPECT_EQ(mainwindows().size(), 1u);
}

TEST_F(Dispatcher, ArgumentCountGuards) {
  try {
    hg::call("gnomara", {rt::Value("Close"), rt::Value(1), rt::Value(2)});
    ADD_FAILURE() << "three arguments were accepted";
  } catch (const rt::RuntimeError& e) {
    EXPECT_STREQ(e.what(),
                 "Run-time Error: File: gnomara Line: 1 Column: 1 The function \"gnomara\" was "
                 "called with more than the declared number of inputs (2).");
  }
  // Two arguments pass the guards and do nothing.
  hg::set(hg::kRoot, "CurrentFigure", rt::Value(fig));
  ::testing::internal::CaptureStdout();
  // The action would print and switch the renderer if it ran; the silence and the unchanged
  // "opengl" show that a second argument keeps it from running.
  hg::call("gnomara", {rt::Value("rendererC"), rt::Value("x")});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(hg::get_string(fig, "Renderer"), "opengl");
}

TEST_F(Dispatcher, ModelFileOpensAWindowWhateverTheCaseOfItsExtension) {
  const auto file = app.home() / "site.GNOMARA";
  // Asserted rather than expected, since the rest of the test needs the saved file.
  ASSERT_EQ(gn::gnomarasave(fig, file.string()), 1);
  run(file.string());
  ASSERT_EQ(mainwindows().size(), 2u);
  const hg::Handle opened = mainwindows().front();
  EXPECT_EQ(hg::get_string(opened, "Visible"), "on");
  // The title names the model with its usual extension.
  EXPECT_EQ(hg::get_string(opened, "Name"), "site.gnomara  -  GNOMARA 2.6-01");
}

// While the temporary field exists, actions are dropped silently: "foo" does not even get the
// unknown argument message, and "Close" leaves the window open.
TEST_F(Dispatcher, TemporaryEditFieldSwallowsActionsAndEscapeRemovesIt) {
  hg::set(hg::kRoot, "CurrentFigure", rt::Value(fig));
  const hg::Handle readout = hg::getappdata(fig, "handles").field("objectheight").scalar();
  const hg::Handle field = gn::createtempeditbutton(readout);
  struct Case {
    const char* action;
  };
  for (const Case& c : {Case{"rendererC"}, Case{"foo"}, Case{"Close"}})
    EXPECT_EQ(run(c.action), "") << c.action;
  EXPECT_EQ(hg::get_string(fig, "Renderer"), "opengl");
  ASSERT_TRUE(hg::ishandle(fig));
  ASSERT_TRUE(hg::ishandle(field));

  // Escape typed in the window reaches the dispatcher through the key callback.
  app.key(fig, 27);
  // 27 is the Escape character. It discards the field and leaves temp empty, whereas Return hands
  // over the typed text.
  EXPECT_FALSE(hg::ishandle(field));
  EXPECT_EQ(hg::get_string(fig, "CurrentCharacter"), " ");
  EXPECT_TRUE(hg::getappdata(fig, "temp").isempty());
  // With the field gone actions run again.
  EXPECT_EQ(run("rendererC"), "Renderer: Z-Buffer\n");
}

TEST_F(Dispatcher, ReturnInTheEditFieldRemovesOnlyTheField) {
  const hg::Handle readout = hg::getappdata(fig, "handles").field("objectheight").scalar();
  const hg::Handle field = gn::createtempeditbutton(readout);
  hg::set(field, "String", "12.5");
  // The window's current object is another control when the field's callback runs.
  hg::set(fig, "CurrentObject", rt::Value(readout));
  hg::run_callback(field, "Callback");
  EXPECT_FALSE(hg::ishandle(field));
  EXPECT_TRUE(hg::ishandle(readout));
  // The text arrives as typed, as a string and not as the number 12.5.
  EXPECT_EQ(hg::getappdata(fig, "temp"), rt::Value("12.5"));
}

TEST_F(Dispatcher, PendingWindowIsOnlyBroughtForward) {
  const hg::Handle stl = hg::figure({{"Visible", "off"}, {"Name", "STL"}});
  hg::setappdata(hg::kRoot, "PendingWindow", rt::Value(stl));
  hg::set(hg::kRoot, "CurrentFigure", rt::Value(fig));
  // The main window is raised first, so that finding the other window in front afterwards proves
  // that the dispatcher raised it.
  hg::uistack(fig, "top");
  EXPECT_EQ(run("rendererC"), "");
  EXPECT_EQ(hg::get_string(fig, "Renderer"), "opengl");
  EXPECT_EQ(hg::get(hg::kRoot, "CurrentFigure"), rt::Value(stl));
  EXPECT_EQ(hg::get_string(stl, "Visible"), "on");
  EXPECT_EQ(hg::allchild(hg::kRoot).front(), stl) << "raised above the main window";
  // Once the STL window is gone the key no longer holds anything back.
  hg::delete_object(stl);
  hg::set(hg::kRoot, "CurrentFigure", rt::Value(fig));
  EXPECT_EQ(run("rendererC"), "Renderer: Z-Buffer\n");
}

TEST_F(Dispatcher, CompassReleaseResetsTheMeasureReadout) {
  const hg::Handle measure = hg::getappdata(fig, "handles").field("indicateurM").scalar();
  // A value other than "--" makes the reset by the release visible.
  hg::set(measure, "String", "12.0 deg");
  hg::setappdata(fig, "SaveStatus", rt::Value(1));
  hg::press_on(marker("preparemoveCO", "compass1"), press_of("normal"));
  EXPECT_EQ(callback("WindowButtonUpFcn"), "gnomara('endmoveCO')");
  run("endmoveCO");
  EXPECT_EQ(hg::get_string(measure, "String"), "--");
  EXPECT_EQ(callback("WindowButtonMotionFcn"), "gnomara('PointerPosition')");
  EXPECT_EQ(callback("WindowButtonUpFcn"), "");
  EXPECT_EQ(hg::getappdata(fig, "SaveStatus"), rt::Value(0));
}

TEST_F(Dispatcher, CloseOfANewWindowAsksNothing) {
  // The model is unchanged since the window was created, so the close request deletes the window
  // at once.
  hg::request_close(fig);
  EXPECT_FALSE(hg::ishandle(fig));
}

// Release names cannot be built by putting "end" before the motion: Zoom2D ends with EndZoomMove.
// The near misses differ in case, in a trailing letter or in the function called, and each must
// give an empty name.
TEST(DragRelease, MotionCallbacksFindTheirReleaseByExactName) {
  struct Case {
    const char* motion;
    const char* release;
  };
  const std::vector<Case> cases = {
      {"gnomara('moveSUN')", "endmoveSUN"},
      {"gnomara('liftVP')", "endliftVP"},
      {"gnomara('moveVPW')", "endmoveVPW"},  // not the view point's, though it begins alike
      {"gnomara('moveCO')", "endmoveCO"},
      {"gnomara('moveA')", "endmoveA"},
      {"gnomara('moveRP')", "endmoveRP"},
      {"gnomara('heightOBJ')", "endheightOBJ"},
      {"gnomara('Zoom2D')", "EndZoomMove"},
      {"gnomara('CameraAngle')", "EndRotateZoomMove"},
      {"gnomara('PointerPosition')", ""},
      {"gnomara('moveSGI')", ""},  // the rubber band ends itself
      {"gnomara('movesun')", ""},
      {"gnomara('moveSUNx')", ""},
      {"gnomara3d('moveSUN')", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(gn::dragreleaseaction(c.motion), c.release) << c.motion;
}

TEST(DragRelease, InstallingADragTakesThePairFromTheTable) {
  hg::HeadlessApp app;
  const hg::Handle fig = hg::figure();
  // Reads both callbacks afresh at each call and joins them, so one comparison covers the pair.
  const auto callbacks = [fig] {
    return hg::get_callback(fig, "WindowButtonMotionFcn").text() + " | " +
           hg::get_callback(fig, "WindowButtonUpFcn").text();
  };
  gn::installdrag(fig, "moveSUN");
  // The installed release may carry a "drawnow;" prefix, which dragreleaseaction leaves out of the
  // name it returns.
  EXPECT_EQ(callbacks(), "gnomara('moveSUN') | drawnow;gnomara('endmoveSUN')");
  gn::installdrag(fig, "Rotate3D");
  EXPECT_EQ(callbacks(), "gnomara('Rotate3D') | gnomara('EndRotateZoomMove')");
  for (const char* motion : {"PointerPosition", "movesun", "moveSGI", ""})
    EXPECT_THROW(gn::installdrag(fig, motion), rt::RuntimeError) << motion;
  // The pair from the last accepted call is still in place, so a refusal happens before either
  // callback is touched.
  EXPECT_EQ(callbacks(), "gnomara('Rotate3D') | gnomara('EndRotateZoomMove')");
}

}  // namespace
