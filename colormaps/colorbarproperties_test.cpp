/*
 * Works the dialog through its own controls and checks both what it shows and what it leaves in
 * the window's record. Since opening the dialog blocks, the steps of a test are handed over
 * beforehand and run while it waits; Esc then ends the wait. Checks of controls therefore belong
 * inside the steps, and checks after them can look only at the target and other windows that
 * outlive the dialog.
 */
#include "colormaps/colorbarproperties.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "colormaps/colorbar.hpp"
#include "colormaps/colormaps_testutil.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"

namespace {

// Gives every test a fresh target window with one coloured triangle and a colour bar. The helpers
// look the dialog up anew at each call, so they work only while it is open: at(0) throws when
// nothing is found.
struct ColorbarProperties : gn::testing::ColourTest {
  hg::Handle target = 0;
  void SetUp() override {
    ColourTest::SetUp();
    target = viewwindow();
    const hg::Handle ax = hg::getappdata(target, "axes3D").scalar();
    // The colour data run from 2 to 8, which become the automatic limits that the tests below
    // expect.
    hg::patch(ax, {{"Faces", rt::Value::row({1, 2, 3})},
                   {"Vertices", rt::Matrix({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).to_value()},
                   {"CData", rt::Value::column({2, 3.456, 8})},
                   {"FaceColor", "interp"}});
    gn::gnomaracolorbar(target);
  }
  static hg::Handle dialog() {
    return hg::findall(hg::kRoot, {{"Tag", rt::Value("ColorbarProperties")}}).at(0);
  }
  static hg::Handle control(const char* tag) {
    return hg::findall(dialog(), {{"Tag", rt::Value(tag)}}).at(0);
  }
  static std::string text(const char* tag) { return hg::get_string(control(tag), "String"); }
  static double value(const char* tag) { return hg::get_double(control(tag), "Value"); }
  static std::string enable(const char* tag) { return hg::get_string(control(tag), "Enable"); }
  // Opens the dialog on the target, runs the steps, and closes it with Esc.
  void edit(const std::function<void()>& steps) {
    // Has to be queued first, because cbproperties() does not return until the dialog is closed.
    app.whenWaiting([&] {
      steps();
      hg::key(dialog(), hg::key_of_character(27));
    });
    // The dialog edits the current figure, so the target is made current, which matters once a
    // test has created a second window.
    hg::figure(target);
    gn::cbproperties();
  }
};

// The widths and label counts here lie inside the slider ranges, so they appear unclamped.
TEST_F(ColorbarProperties, LayoutAndPlacement) {
  hg::Rect where{};
  edit([&] {
    where = hg::pixel_position(dialog());
    EXPECT_EQ(hg::get_string(dialog(), "Name"), "Colorbar properties");
    EXPECT_EQ(text("position"), "position: top/left");
    EXPECT_EQ(value("width"), 20);
    EXPECT_EQ(value("nlab"), 9);
    EXPECT_EQ(value("auto"), 1);
    EXPECT_EQ(text("vmin"), "2");
    EXPECT_EQ(text("vmax"), "8");
    EXPECT_EQ(enable("vmin"), "off");
    EXPECT_EQ(enable("paste"), "off");  // nothing copied yet
  });
  // The place is recorded while the dialog is open and compared afterwards: x = 507, and y = 440
  // from the target's top edge at 601, less the height 193, plus 32.
  EXPECT_EQ(where, (hg::Rect{100 + 400 + 7, 100 + 501 - 193 + 32, 160, 193}));
}

TEST_F(ColorbarProperties, PositionMenuAndManualPosition) {
  edit([&] {
    hg::choose(control("BR"));
    EXPECT_EQ(text("position"), "position: bottom/right");
  });
  EXPECT_EQ(setting(target, "ColorBarPosition"), rt::Value("BR"));
  const hg::Rect r = hg::pixel_position(gn::colorbarframe(target));
  EXPECT_EQ(r[1], 4);
  // Drags the bar 22 pixels to the left and 30 up. A free place matches none of the position
  // codes, so the dialog opened next has to say "manual".
  app.dragPixels(target, {{r[0] + 2, r[1] + 10}, {r[0] - 20, r[1] + 40}});
  edit([&] { EXPECT_EQ(text("position"), "position: manual"); });
}

TEST_F(ColorbarProperties, SlidersCheckBoxesAndTheClampedDisplay) {
  // Both values lie beyond their sliders, which end at 40 and 15. Opening the dialog must not
  // write the clamped values back.
  setting(target, "ColorBarWidth", rt::Value(60));
  setting(target, "ColorBarLabels", rt::Value(40));
  edit([&] {
    EXPECT_EQ(value("width"), 40);
    EXPECT_EQ(value("nlab"), 15);  // shown within the slider's range
    EXPECT_EQ(setting(target, "ColorBarWidth"), rt::Value(60));
    hg::activate_with_value(control("width"), 12.4);
    hg::activate_with_value(control("nlab"), 5.6);
    // Switched on and off again, to see the spacing slider locked and then freed before it is
    // moved.
    hg::activate_with_value(control("maxi"), 1);
    EXPECT_EQ(enable("spacing"), "off");
    hg::activate_with_value(control("maxi"), 0);
    EXPECT_EQ(enable("spacing"), "on");
    hg::activate_with_value(control("spacing"), 7);
    hg::activate_with_value(control("match"), 1);
    hg::activate_with_value(control("flip"), 1);
  });
  // 12.4 was rounded down and 5.6 up.
  EXPECT_EQ(setting(target, "ColorBarWidth"), rt::Value(12));
  EXPECT_EQ(setting(target, "ColorBarLabels"), rt::Value(6));
  EXPECT_EQ(setting(target, "ColorBarVerticalSpacing"), rt::Value(7));
  EXPECT_EQ(setting(target, "ColorBarMaximiseHeight"), rt::Value(0));
  EXPECT_EQ(setting(target, "ColorBarMatch"), rt::Value(1));
  EXPECT_EQ(setting(target, "ColorBarFlip"), rt::Value(1));
  // The bar follows every change: 6 labels, 5 colours.
  EXPECT_EQ(texts(target).size(), 7u);
  // With matching on, the number of colours follows the labels: one for each of the 5 intervals
  // between 6 labels.
  EXPECT_EQ(hg::get(target, "Colormap").rows(), 5u);
}

TEST_F(ColorbarProperties, TypedLimits) {
  edit([&] {
    hg::activate_with_value(control("auto"), 0);  // freezes the automatic limits
    EXPECT_EQ(setting(target, "ColorBarCLim").to_doubles(), (std::vector<double>{2, 8}));
    EXPECT_EQ(enable("vmin"), "on");
    struct Case {
      const char* tag;
      const char* typed;
      std::vector<double> limits;
    };
    // The cases build on each other. "abc" holds no number and 8 is not below the maximum 8, so
    // [2, 8] stays; "1+0.5" is taken as 1.5. As a maximum, 1.5 is not above the minimum, and NaN
    // and the command text give no limit; 12.345 is accepted.
    for (const Case& c :
         {Case{"vmin", "abc", {2, 8}}, Case{"vmin", "8", {2, 8}}, Case{"vmin", "1+0.5", {1.5, 8}},
          Case{"vmax", "1.5", {1.5, 8}}, Case{"vmax", "NaN", {1.5, 8}},
          Case{"vmax", "system('ls')", {1.5, 8}}, Case{"vmax", "12.345", {1.5, 12.345}}}) {
      app.typeInto(control(c.tag), c.typed);
      EXPECT_EQ(setting(target, "ColorBarCLim").to_doubles(), c.limits) << c.tag << " " << c.typed;
    }
    // The fields show two decimals, while the record and the axes below keep 12.345.
    EXPECT_EQ(text("vmin"), "1.5");
    EXPECT_EQ(text("vmax"), "12.35");
    const hg::Handle ax = hg::getappdata(target, "axes3D").scalar();
    EXPECT_EQ(hg::get(ax, "CLim").to_doubles(), (std::vector<double>{1.5, 12.345}));
    // Going back to automatic must empty the stored limits, not keep the last ones.
    hg::activate_with_value(control("auto"), 1);
  });
  EXPECT_TRUE(setting(target, "ColorBarCLim").isempty());
}

TEST_F(ColorbarProperties, CopiedLimitsArePastedInAnotherWindow) {
  setting(target, "ColorBarCLim", rt::Value::row({-3, 30}));
  // Copying takes the limits of the axes, not of the record, so the redraw has to bring -3 and 30
  // to the axes first.
  gn::gnomaracolorbar(target);
  edit([&] {
    hg::choose(control("copy"));
    EXPECT_EQ(enable("paste"), "on");
  });
  const hg::Handle other = target;
  // The fixture's target is replaced, so that edit() opens the second dialog on the new window;
  // the copied limits have to outlive the first dialog.
  target = viewwindow(300, 300);
  gn::gnomaracolorbar(target);
  edit([&] { hg::choose(control("paste")); });
  EXPECT_EQ(setting(target, "ColorBarCLim").to_doubles(), (std::vector<double>{-3, 30}));
  (void)other;
}

TEST_F(ColorbarProperties, FontSizeCappedAndCancelChangesNothing) {
  // The answers of the font dialog in order: first a font of size 20, then none, which counts as a
  // cancel.
  app.services().fonts.push_back(hg::Font{"courier", 20, "bold", "italic"});
  app.services().fonts.push_back(std::nullopt);
  edit([&] {
    app.click(control("font"));
    // Taken after the first choice, so the comparison shows that the cancelled one changed no
    // field at all.
    const rt::Value before = hg::getappdata(target, "ColorBarProperties");
    app.click(control("font"));
    EXPECT_EQ(hg::getappdata(target, "ColorBarProperties"), before);
  });
  EXPECT_EQ(setting(target, "ColorBarFontName"), rt::Value("courier"));
  EXPECT_EQ(setting(target, "ColorBarFontSize"), rt::Value(14));
  EXPECT_EQ(setting(target, "ColorBarFontWeight"), rt::Value("bold"));
  EXPECT_EQ(setting(target, "ColorBarFontAngle"), rt::Value("italic"));
  EXPECT_EQ(app.services().titles.at(0), "Set Color bar font");
}

TEST_F(ColorbarProperties, WindowsWhoseLimitsAreTheirOwn) {
  hg::setappdata(target, "ColorBarNoChangeValue", rt::Value(1));
  edit([&] {
    for (const char* tag : {"auto", "vmin", "vmax"}) EXPECT_EQ(enable(tag), "off") << tag;
    // Any change refills the controls, and the locked ones must not come back to life through
    // that.
    hg::activate_with_value(control("flip"), 1);
    for (const char* tag : {"auto", "vmin", "vmax"}) EXPECT_EQ(enable(tag), "off") << tag;
  });
}

TEST_F(ColorbarProperties, ASeparateWindowsSettingsGoToItsMainWindowOnClosing) {
  const hg::Handle main = viewwindow(500, 500, "Gnomara");
  hg::setappdata(target, "handleGnomara", rt::Value(main));
  // The change is made on the separate window; the main window receives the record when the dialog
  // closes, provided the target's tag is "Gnomara3D".
  edit([&] { hg::activate_with_value(control("nlab"), 4); });
  EXPECT_EQ(setting(main, "ColorBarLabels"), rt::Value(4));
}

TEST_F(ColorbarProperties, RightPressOnTheBarOpensItAndLeavesNoDrag) {
  const hg::Rect r = hg::pixel_position(gn::colorbarframe(target));
  bool opened = false;
  // Not done through edit(), because here the mouse press itself must open the dialog.
  app.whenWaiting([&] {
    opened = dialog() > 0;
    hg::key(dialog(), hg::key_of_character(27));
  });
  app.dragPixels(target, {{r[0] + 2, r[1] + 10}}, hg::Button::Right);
  EXPECT_TRUE(opened);
  // An empty motion callback shows that the press did not leave the bar following the mouse.
  EXPECT_EQ(hg::get_string(target, "WindowButtonMotionFcn"), "");
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("ColorbarProperties")}}).empty());
}

}  // namespace
