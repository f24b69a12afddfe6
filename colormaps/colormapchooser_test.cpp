/*
 * Opens the chooser on small windows, clicks its buttons while it waits and checks what each click
 * left on the target. The steps are queued with whenWaiting before selectcmap is called, because
 * that call blocks; they must end by closing the chooser, or the wait would not finish. Results
 * are then read from the target: its stored map, its colormap and its save mark.
 */
#include "colormaps/colormapchooser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "colormaps/colorbar.hpp"
#include "colormaps/colormaplibrary.hpp"
#include "colormaps/colormaps_testutil.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"

namespace {

using Strings = std::vector<std::string>;

// The helpers search the open chooser afresh at each call, so they belong inside the queued steps;
// open() alone may also be used after closing.
struct ColormapChooser : gn::testing::ColourTest {
  static hg::Handle chooser() {
    return hg::findall(hg::kRoot, {{"Tag", rt::Value("SelectColorMap")}}).at(0);
  }
  static bool open() {
    return !hg::findall(hg::kRoot, {{"Tag", rt::Value("SelectColorMap")}}).empty();
  }
  // The map buttons from top to bottom.
  static std::vector<hg::Handle> buttons() {
    std::vector<hg::Handle> b = hg::findall(chooser(), {{"Tag", rt::Value("cmap")}});
    // The vertical position grows upwards, so the larger value comes first.
    std::sort(b.begin(), b.end(), [](hg::Handle x, hg::Handle y) {
      return hg::get(x, "Position")[1] > hg::get(y, "Position")[1];
    });
    return b;
  }
  static hg::Handle button(const std::string& name) {
    for (const hg::Handle b : buttons())
      if (hg::get_string(b, "String") == name) return b;
    // No button of that name: NaN stands for a missing handle.
    return std::nan("");
  }
  // What a click should store: the key colours expanded in the same way as the chooser does it.
  static rt::Value expanded(const char* name) {
    return gn::continuouscolormap(gn::testing::keycolours(name)).to_value();
  }
};

TEST_F(ColormapChooser, SortedMapsAndEachClickAppliesOneToTheMainWindow) {
  const hg::Handle target = viewwindow(400, 300, "Gnomara");
  // Starts at 1, so that the change to 0 by a click can be seen.
  hg::setappdata(target, "SaveStatus", rt::Value(1));
  hg::Rect where{};
  Strings names;
  app.whenWaiting([&] {
    where = hg::pixel_position(chooser());
    for (const hg::Handle b : buttons()) names.push_back(hg::get_string(b, "String"));
    EXPECT_EQ(hg::get(button("Cold"), "CData").dims(), (rt::Dims{16, 256, 3}));
    EXPECT_EQ(hg::getappdata(button("Cold"), "cmap"), expanded("Cold"));
    // Two clicks in a row, to show that the mark moves on and the last map wins.
    app.click(button("Pink"));
    app.click(button("Itten"));
    Strings bold;
    for (const hg::Handle b : buttons())
      if (hg::get_string(b, "FontWeight") == "bold") bold.push_back(hg::get_string(b, "String"));
    EXPECT_EQ(bold, Strings{"Itten"});
    EXPECT_EQ(hg::get(button("Itten"), "ForegroundColor").to_doubles(),
              (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(hg::get(button("Pink"), "ForegroundColor").to_doubles(),
              (std::vector<double>{0, 0, 0}));
    // A key other than Esc must leave the chooser open.
    hg::key(chooser(), hg::key_of_character('x'));
    EXPECT_TRUE(open());
    hg::key(chooser(), hg::key_of_character(27));
  });
  gn::selectcmap(target);
  EXPECT_FALSE(open());
  // 256 plus a gap of 2 on both sides; the height is 10 buttons of 16 and 11 gaps of 2.
  EXPECT_EQ(where[2], 260);
  EXPECT_EQ(where[3], 182);
  EXPECT_EQ(names, (Strings{"Blue2red", "Brown", "Cold", "GrayLevels", "Init", "Itten", "Pink",
                            "RedOrange", "Summer", "Yellow"}));
  EXPECT_EQ(hg::getappdata(target, "ColorMap"), expanded("Itten"));
  EXPECT_EQ(hg::get(target, "Colormap"), expanded("Itten"));
  EXPECT_EQ(hg::getappdata(target, "SaveStatus"), rt::Value(0));
  EXPECT_TRUE(std::isnan(gn::colorbarframe(target)));  // no bar is made
}

TEST_F(ColormapChooser, AWindowWithABarHasItRedrawnAndItsModelUntouched) {
  const hg::Handle target = viewwindow();
  hg::setappdata(target, "SaveStatus", rt::Value(1));
  // Matching ties the number of colours to the labels, which makes the redraw of the bar visible
  // in the size of the colormap.
  setting(target, "ColorBarMatch", rt::Value(1));
  gn::gnomaracolorbar(target);
  const rt::Value before = hg::get(gn::testing::ColourTest::parts(target)[0], "CData");
  app.whenWaiting([&] {
    app.click(button("GrayLevels"));
    app.close(chooser());
  });
  gn::selectcmap(target);
  // Without the redraw the window would keep the 256 colours it was given; the bar cuts them down
  // to 8.
  EXPECT_EQ(hg::get(target, "Colormap").rows(), 8u);  // through the bar's redraw
  EXPECT_NE(hg::get(gn::testing::ColourTest::parts(target)[0], "CData"), before);
  // The target is not tagged "Gnomara" here, so its save mark must stay as it was.
  EXPECT_EQ(hg::getappdata(target, "SaveStatus"), rt::Value(1));
}

TEST_F(ColormapChooser, PlacedBesideTheWindowItWasAskedFrom) {
  const hg::Handle from = viewwindow(400, 300, "Gnomara");
  hg::set(from, "Position", rt::Value::row({700, 300, 400, 300}));
  hg::uitoolbar(from);
  // The chooser is opened from a key callback, so that there is a window it was asked from and its
  // place can be measured against that one.
  hg::set(from, "KeyPressFcn", hg::Callback([from] { gn::selectcmap(from); }));
  hg::Rect where{};
  app.whenWaiting([&] {
    where = hg::pixel_position(chooser());
    app.close(chooser());
  });
  hg::key(from, hg::key_of_character('q'));
  EXPECT_EQ(where[0] + where[2], 700 - 7);
  // The window's top is at 600; 1 and the 31 for its single toolbar make 632.
  EXPECT_EQ(where[1] + where[3], 300 + 300 + 32);
}

TEST_F(ColormapChooser, LibrariesWithoutAChoice) {
  const hg::Handle target = viewwindow();
  // Every map deleted: a window without buttons, and no message.
  ASSERT_EQ(gn::savecolormaps(rt::Value::structure()), 0);
  hg::Rect where{};
  ::testing::internal::CaptureStdout();
  app.whenWaiting([&] {
    where = hg::pixel_position(chooser());
    hg::key(chooser(), hg::key_of_character(27));
  });
  gn::selectcmap(target);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(where[2], 260);
  // No buttons leave a single gap of 2 as the height.
  EXPECT_EQ(where[3], 2);

  // One map: a line on the console and no window.
  ASSERT_EQ(
      gn::savecolormaps(gn::setfield1(rt::Value::structure(), "Only", rt::Value::zeros({3, 2}))),
      0);
  ::testing::internal::CaptureStdout();
  // No steps are queued for this call: with one map it must return by itself without waiting.
  gn::selectcmap(target);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Only one color map available.\n");
  EXPECT_FALSE(open());
}

TEST_F(ColormapChooser, OffersOnlyTheMapsOfKeyColoursOfTheLibrary) {
  // The library also holds entries that are no usable maps; just the three names below may get a
  // button.
  ASSERT_EQ(gn::savecolormaps(gn::testing::HostileLibrary().maps), 0);
  const hg::Handle target = viewwindow(400, 300, "Gnomara");
  Strings names;
  app.whenWaiting([&] {
    for (const hg::Handle b : buttons()) names.push_back(hg::get_string(b, "String"));
    app.click(button("Summer"));
    app.close(chooser());
  });
  ::testing::internal::CaptureStdout();
  gn::selectcmap(target);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(names, (Strings{"Cold", "Summer", "Widest"}));
  // Summer is given by two key colours, red and yellow, and the click must apply their expansion
  // to 256 rows.
  EXPECT_EQ(hg::getappdata(target, "ColorMap"),
            gn::continuouscolormap(rt::Matrix({{1, 0, 0}, {1, 1, 0}})).to_value());
  EXPECT_EQ(hg::get(target, "Colormap").dims(), (rt::Dims{256, 3}));
  EXPECT_FALSE(open());
  // The unusable entries must not raise errors in callbacks either.
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(ColormapChooser, RoutedByItsCallbackName) {
  const hg::Handle target = viewwindow();
  app.whenWaiting([&] {
    EXPECT_EQ(hg::get_string(button("Cold"), "Callback"), "selectcmap('set')");
    // Here the command has no calling button, so it must neither fail nor change the target; the
    // click after it shows that the same text works from a button.
    hg::run_command("selectcmap('set')");  // outside a callback: nothing
    app.click(button("Cold"));
    app.close(chooser());
  });
  gn::selectcmap(target);
  EXPECT_EQ(hg::getappdata(target, "ColorMap"), expanded("Cold"));
}

}  // namespace
