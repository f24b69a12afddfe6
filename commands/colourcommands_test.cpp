// The colour tools from the real main window: the object colour command opens the colour
// picker on the window's palettes, the colour bar of the window is dragged and set through
// the window's dispatcher, and the colour-map editor command is routed.
#include <gtest/gtest.h>

#include <vector>

#include "colormaps/colorbar.hpp"
#include "commands/commands_testutil.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"

namespace {

using ColourCommands = gn::testing::CommandsTest;

TEST_F(ColourCommands, ObjectColourFromThePickerOnTheWindowsPalettes) {
  app.whenWaiting([this] {
    const hg::Handle picker = app.byTag("SelectColor");
    EXPECT_EQ(hg::getappdata(picker, "gnomara"), rt::Value(fig));
    for (const hg::Handle b : hg::findall(picker, {{"Tag", rt::Value("precolor")}})) {
      const rt::Value p = hg::get(b, "Position");
      if (p[0] == 10 + 6 * 19 && p[1] == 92 - 30 + 6) app.click(b);  // the 7th of the wheel
    }
  });
  EXPECT_TRUE(run(item("objectcolor")));
  EXPECT_EQ(key("ObjectColor").to_doubles(), (std::vector<double>{251.0 / 255, 228.0 / 255, 0}));
  EXPECT_TRUE(modified());
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("SelectColor")}}).empty());
  // A palette swatch of the user palette row: the window's own ColorMapColors.
  saved();
  app.whenWaiting([this] {
    const hg::Handle picker = app.byTag("SelectColor");
    for (const hg::Handle b : hg::findall(picker, {{"Tag", rt::Value("precolor")}})) {
      const rt::Value p = hg::get(b, "Position");
      if (p[0] == 10 && p[1] == 92 - 60 + 6) app.click(b);
    }
  });
  run(item("objectcolor"));
  const rt::Value palette = gn::getappdata1(fig, "ColorMapColors");
  EXPECT_EQ(key("ObjectColor").to_doubles(),
            (std::vector<double>{palette.at(0, 0), palette.at(0, 1), palette.at(0, 2)}));
}

TEST_F(ColourCommands, TheWindowsBarIsDraggedAndSetThroughItsDispatcher) {
  gn::gnomaracolorbar(fig);
  const hg::Handle frame = gn::colorbarframe(fig);
  const hg::Rect r0 = hg::pixel_position(frame);
  app.dragPixels(fig, {{r0[0] + 2, r0[1] + 10}, {r0[0] + 52, r0[1] - 20}});
  const hg::Rect r1 = hg::pixel_position(frame);
  EXPECT_EQ(r1[0], r0[0] + 50);
  EXPECT_EQ(r1[1], r0[1] - 30);
  EXPECT_TRUE(app.errors().empty()) << (app.errors().empty() ? "" : app.errors().back());

  // A right press opens the properties dialog; its menu puts the bar middle right.
  app.whenWaiting([this] {
    const hg::Handle dialog = app.byTag("ColorbarProperties");
    hg::choose(hg::findall(dialog, {{"Tag", rt::Value("MR")}}).at(0));
    hg::key(dialog, hg::key_of_character(27));
  });
  app.dragPixels(fig, {{r1[0] + 2, r1[1] + 10}}, hg::Button::Right);
  EXPECT_TRUE(app.errors().empty()) << (app.errors().empty() ? "" : app.errors().back());
  const rt::Value cb = gn::getappdata1(fig, "ColorBarProperties");
  EXPECT_EQ(cb.field("ColorBarPosition"), rt::Value("MR"));
  const hg::Rect w = hg::pixel_position(fig), r2 = hg::pixel_position(frame);
  EXPECT_EQ(r2[0] + r2[2], w[2] - 4);
  EXPECT_EQ(r2[1], w[3] / 2 - r2[3] / 2);
  EXPECT_EQ(hg::get_string(fig, "WindowButtonUpFcn"), "");
}

}  // namespace
