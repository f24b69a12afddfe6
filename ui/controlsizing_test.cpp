/*
 * Checks the size rule of several control styles against a text measure with fixed sizes, and that
 * measuring leaves the control unchanged. Texts entered in the table have exact sizes, so the
 * allowances for marks, margins and arrows can be calculated; other texts use the fake measure.
 * The last test covers the small helpers and layout constants.
 */
#include "ui/controlsizing.hpp"

#include <gtest/gtest.h>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

struct ControlSizing : ::testing::Test {
  hg::HeadlessApp app;
  // Installs itself as the text measure when built. Declared after `app`, it is destroyed first
  // and so withdraws itself while the application still exists.
  gn::testing::TableMeasure measure;
  hg::Handle fig = hg::figure({{"Visible", "off"}});
  // Units are points and the position is arbitrary, so a control left in the pixels or characters
  // used while measuring would be noticed.
  hg::Handle control(const char* style, const rt::Value& string) {
    return hg::uicontrol(fig, {{"Style", style},
                               {"Units", "points"},
                               {"Position", rt::Value::row({3, 4, 50, 60})},
                               {"String", string}});
  }
};

TEST_F(ControlSizing, SizeByStyle) {
  measure.add("Tick me", 60, 16);
  measure.add("OOOO", 40, 16);
  measure.add("Push", 30, 18);
  struct Case {
    const char* style;
    const char* text;
    double L, H;
  };
  // The check and radio marks add the text height to the width: 60 + 16 = 76. The edit field has
  // four characters, so its factor is 1 + 1/4 and 40 becomes 50.
  for (const Case& c : {Case{"checkbox", "Tick me", 76, 16},
                        {"radiobutton", "Tick me", 76, 16},
                        {"text", "Tick me", 60, 16},
                        {"pushbutton", "Push", 30, 18},
                        {"edit", "OOOO", 50, 16}}) {  // edit: one mean character more
    const gn::ControlSize s = gn::sizeofuicontrol(control(c.style, c.text));
    EXPECT_DOUBLE_EQ(s.L, c.L) << c.style;
    EXPECT_DOUBLE_EQ(s.H, c.H) << c.style;
  }
}

TEST_F(ControlSizing, ListIsMeasuredOnItsFirstLongestEntryAndRestored) {
  measure.add("abc", 21, 15);
  measure.add("xyz", 99, 15);  // as long, but later: not the one measured
  // The two longest entries have three characters each, and the first is kept because only a
  // strictly longer one replaces it. Measuring "xyz" would give 134 instead of 56.
  const rt::Value items = rt::Value::cellstr({"a", "abc", "xyz"});
  const hg::Handle h = control("popupmenu", items);
  const gn::ControlSize s = gn::sizeofuicontrol(h);
  EXPECT_DOUBLE_EQ(s.L, 21 + 35);
  EXPECT_DOUBLE_EQ(s.H, 15);
  EXPECT_EQ(hg::get(h, "String"), items);
}

TEST_F(ControlSizing, ControlIsLeftAsItWas) {
  for (const char* style : {"edit", "checkbox", "listbox"}) {
    // A list box temporarily shows just its longest entry, "three", while it is measured, so the
    // whole list must come back afterwards.
    const rt::Value string = std::string(style) == "listbox" ? rt::Value::cellstr({"one", "three"})
                                                             : rt::Value("some text");
    const hg::Handle h = control(style, string);
    gn::sizeofuicontrol(h);
    EXPECT_EQ(hg::get_string(h, "Units"), "points") << style;
    EXPECT_EQ(hg::get(h, "Position"), rt::Value::row({3, 4, 50, 60})) << style;
    EXPECT_EQ(hg::get(h, "String"), string) << style;
  }
}

TEST_F(ControlSizing, EmptyEditMeasuresWithoutDividingByZero) {
  // With no characters the margin factor is 1 instead of 1 + 1/0, and the empty text has width 0.
  const gn::ControlSize s = gn::sizeofuicontrol(control("edit", ""));
  EXPECT_DOUBLE_EQ(s.L, 0);
}

TEST_F(ControlSizing, HelpersAndConstants) {
  EXPECT_EQ(gn::c79(10), "OOOOOOOOOO");
  EXPECT_EQ(gn::c79(0), "");
  EXPECT_EQ(gn::param_buttonframe().espaf, 2);
  EXPECT_EQ(gn::param_buttonframe().espab, 6);
  EXPECT_NEAR(gn::param_windowsbackgroundcolor()[0], 0.8313725490196079, 1e-15);
  EXPECT_NEAR(gn::param_windowsbackgroundcolor()[2], 0.7843137254901961, 1e-15);
  EXPECT_EQ(gn::param_axessize(), 20);
  const hg::Handle h = control("edit", "x");
  // The helper switches the control off and then back to its earlier state, so each starting state
  // must survive the round trip.
  for (const char* state : {"on", "off", "inactive"}) {
    hg::set(h, "Enable", state);
    gn::releasefocusuicontrol(h);
    EXPECT_EQ(hg::get_string(h, "Enable"), state);  // a locked control stays locked
  }
}

}  // namespace
