// The graphic settings dialog opened from the real main window: tabs, the keys each control
// writes, the refresh rules, the keys and the save status.
#include "settings/graphicsettings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/commands_testutil.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"

namespace {

// Looks up the dialog and its controls by tag at the time of use, because the dialog is created
// anew on each opening and older handles are dead.
struct GraphicSettings : gn::testing::CommandsTest {
  hg::Handle dialog() const { return app.byTag("GraphicSettings"); }
  hg::Handle gs(const char* tag) const { return hg::getappdata(dialog(), "handles").field(tag)[0]; }
  hg::Handle tab(const char* label) const {
    // The tab buttons share one tag, so the label decides. NAN is returned when none matches, and
    // it equals no handle.
    for (const hg::Handle t : hg::findall(dialog(), {{"Tag", rt::Value("tab")}}))
      if (hg::get_string(t, "String") == label) return t;
    return NAN;
  }
  bool on(const char* tag, const char* prop = "Enable") const {
    return hg::get_string(gs(tag), prop) == "on";
  }
  double value(const char* tag) const { return hg::get_double(gs(tag), "Value"); }
  // Opens the dialog with the command of the main window, runs `steps`, then presses Escape.
  void settings(std::function<void()> steps) {
    // Has to be queued before the command is run: the command returns only when the dialog is
    // closed, so the steps must run from inside its wait.
    app.whenWaiting([this, steps] {
      steps();
      app.key(dialog(), 27);
    });
    run(item("graphicsettings"));
    EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("GraphicSettings")}}).empty());
    // The message is evaluated only when the check fails, that is when the list has a first
    // element.
    EXPECT_TRUE(app.errors().empty()) << app.errors().front();
  }
};

TEST_F(GraphicSettings, OpensOnTheProjectionTabAndClosingUnchangedKeepsTheModelSaved) {
  settings([this] {
    EXPECT_EQ(hg::get_string(dialog(), "Name"), "Graphic properties");
    EXPECT_EQ(hg::getappdata(dialog(), "ActiveTab").str(), "projection");
    EXPECT_TRUE(on("cardinalpoints", "Visible"));
    EXPECT_FALSE(on("shadow2D", "Visible"));
    EXPECT_FALSE(on("north"));  // the north row is shown but never usable
    // The window's own value, not the "20" that the label is created with, which shows that the
    // refresh ran before the dialog appeared.
    EXPECT_EQ(hg::get_string(gs("maskprecisionT"), "String"), "10");
    app.click(tab("3D view"));
    app.key(dialog(), 'x');  // other keys do nothing
    EXPECT_TRUE(on("VP3D", "Visible"));
  });
  EXPECT_FALSE(modified());
  // Every opening starts on the first tab again.
  settings([this] { EXPECT_EQ(hg::getappdata(dialog(), "ActiveTab").str(), "projection"); });
}

// Runs the cases one after another on the same main window, so a key written by one case is still
// there for the next.
TEST_F(GraphicSettings, EachControlWritesItsKey) {
  // `act` receives the control once its tab is open, and `expected` is compared with the key after
  // the dialog has closed.
  struct Case {
    const char* tab;
    const char* tag;
    std::function<void(hg::Handle)> act;
    const char* key;
    rt::Value expected;
  };
  const auto click = [this](hg::Handle h) { app.click(h); };
  // Sets the value and runs the callback, as moving the slider would.
  const auto slide = [](double v) { return [v](hg::Handle h) { hg::activate_with_value(h, v); }; };
  // Written as the subtraction that SelectGS does, so that both sides give the same double; the
  // literal 0.65 need not be equal to the last bit.
  const double g = 1 - 0.35;
  // Each value has to differ from what the key holds beforehand, because writing an equal value
  // does not mark the model as modified. That is why the two mask precisions, 36 and then 21,
  // differ.
  const Case cases[] = {
      {"projection", "datelabels", click, "StereoShowDateLabels", rt::Value(1.0)},
      {"projection", "cardinalpoints", click, "StereoShowCardinalPoints", rt::Value(0.0)},
      {"projection", "maskprecisionS", slide(36), "MaskPrecision", rt::Value(36.0)},
      {"projection", "maskprecisionS", slide(20.6), "MaskPrecision", rt::Value(21.0)},
      {"projection", "stereointeractivemode2", click, "MaskInteractiveMode", rt::Value("fast")},
      {"2D view", "shadow2DcolorS", slide(0.35), "Shadow2DColor", rt::Value::row({g, g, g})},
      {"2D view", "shadow2DalphaS", slide(0.7), "Shadow2DAlpha", rt::Value(0.7)},
      {"2D view", "zbuffer", click, "Renderer", rt::Value("zbuffer")},
      {"2D view", "VPsnap", click, "ViewPointSnap", rt::Value(1.0)},
      {"2D view", "compassST", click, "CompassStyle", rt::Value(2.0)},
      {"2D view", "AA", click, "AntiAliasing", rt::Value(2.0)},
      {"3D view", "shadow3DcolorS", slide(1), "Shadow3DColor", rt::Value::row({0, 0, 0})},
      {"3D view", "solidshadows", click, "SolidShadows", rt::Value(1.0)},
      {"3D view", "VP3D", click, "ViewPoint3D", rt::Value(0.0)},
  };
  for (const Case& c : cases) {
    // Resets the save status, so that modified() below answers for this case alone.
    saved();
    settings([&] {
      app.click(tab(c.tab));
      c.act(gs(c.tag));
    });
    EXPECT_EQ(key(c.key), c.expected) << c.tag;
    EXPECT_TRUE(modified()) << c.tag;
  }
  // The renderer is also set on the figure itself, not just stored as a key.
  EXPECT_EQ(hg::get_string(fig, "Renderer"), "zbuffer");
}

TEST_F(GraphicSettings, ChoicesStayChosenAndStoredValuesAreShownWithinTheSliders) {
  // Stores values that the controls cannot show as they are: an unknown mode, a transparency above
  // the slider's 0.99, and white, whose grey level of 0 lies below the slider's 0.1.
  hg::setappdata(fig, "MaskInteractiveMode", rt::Value("other"));
  hg::setappdata(fig, "Shadow3DAlpha", rt::Value(1.0));
  hg::setappdata(fig, "Shadow3DColor", rt::Value::row({1, 1, 1}));
  hg::setappdata(fig, "StereoShowSunTrajectories", rt::Value(0.0));
  settings([this] {
    EXPECT_EQ(value("stereointeractivemode3"), 1);
    EXPECT_FALSE(on("datelabels"));
    EXPECT_FALSE(on("timelabels"));
    EXPECT_EQ(value("timelabels"), 1);        // disabled, yet showing its state
    app.click(gs("stereointeractivemode3"));  // the chosen box clicked again stays ticked
    EXPECT_EQ(value("stereointeractivemode3"), 1);
    app.click(tab("2D view"));
    app.click(gs("opengl"));
    EXPECT_EQ(value("opengl"), 1);
    EXPECT_EQ(value("zbuffer"), 0);
    app.click(tab("3D view"));
    EXPECT_EQ(value("shadow3DalphaS"), 0.99);
    EXPECT_EQ(value("shadow3DcolorS"), 0.1);
  });
  // Showing a limited value must not write it back: the sliders stood at 0.99 and 0.1, yet the
  // keys are unchanged.
  EXPECT_EQ(key("Shadow3DAlpha"), rt::Value(1.0));
  EXPECT_EQ(key("Shadow3DColor"), rt::Value::row({1, 1, 1}));
  // Writing "exact" over "other" is a change; "opengl" over "opengl" is not.
  EXPECT_EQ(key("MaskInteractiveMode").str(), "exact");
}

TEST_F(GraphicSettings, OutsideStereographyTheSunAndShadowOptionsAreDisabled) {
  // Any projection type other than "stereography" has this effect; it is set before the dialog
  // opens, as the refresh reads it from the main window.
  hg::setappdata(fig, "ProjectionType", rt::Value("orthographic"));
  settings([this] {
    EXPECT_FALSE(on("suntrajectories"));
    // Masks do not depend on the projection here, so their controls on the same page stay usable.
    EXPECT_TRUE(on("maskprecisionS"));
    EXPECT_TRUE(on("stereointeractivemode1"));
    app.click(tab("2D view"));
    for (const char* t : {"shadow2D", "shadow2DcolorS", "shadow2DalphaS", "shadow2DcolorT"})
      EXPECT_FALSE(on(t)) << t;
    for (const char* t : {"zbuffer", "VPsnap", "show_XYaxes", "linecolor", "compass", "AA"})
      EXPECT_TRUE(on(t)) << t;
    app.click(tab("3D view"));
    for (const char* t : {"shadow3D", "solidshadows", "shadow3DalphaS", "solidshadowscolorS"})
      EXPECT_FALSE(on(t)) << t;
    EXPECT_TRUE(on("VP3D"));
  });
}

TEST_F(GraphicSettings, LineColourFromTheColourChooser) {
  // Queues the answer that the colour chooser will give, so the click below returns at once with
  // this colour.
  app.services().colors.push_back(std::array<double, 3>{0.1, 0.2, 0.3});
  settings([this] {
    app.click(tab("2D view"));
    app.click(gs("linecolor"));
    // The button shows the line colour as the colour of its own text, updated by the refresh that
    // follows the choice.
    EXPECT_EQ(hg::get(gs("linecolor"), "ForegroundColor").to_doubles(),
              (std::vector<double>{0.1, 0.2, 0.3}));
  });
  EXPECT_EQ(key("LineColor"), rt::Value::row({0.1, 0.2, 0.3}));
  EXPECT_TRUE(modified());
}

}  // namespace
