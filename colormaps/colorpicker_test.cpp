/*
 * Drives the modal picker from inside its own wait. Each test hands app.whenWaiting a callback
 * before calling selectcolor, which blocks; the callback inspects the window and clicks, presses a
 * key or closes it, and the test then checks the returned colour and that no picker is left.
 * Measurements are copied to locals because the window is gone by then.
 */
#include "colormaps/colorpicker.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "colormaps/colormaps_testutil.hpp"
#include "platform/graphics/colormaps.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"

namespace {

struct ColorPicker : gn::testing::ColourTest {
  hg::Handle owner = 0;
  void SetUp() override {
    ColourTest::SetUp();
    owner = hg::figure({{"Units", "pixels"}, {"Position", rt::Value::row({200, 200, 300, 300})}});
    // Twelve rows, counted from 0, fill one swatch row exactly, so swatch 1 of row 2 is copper row
    // 4.
    hg::setappdata(owner, "ColorMapColors",
                   hg::copper(16).rows_of({4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}).to_value());
    hg::setappdata(owner, "WindowsColors",
                   hg::vga().rows_of({2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15}).to_value());
    hg::set(hg::kRoot, "PointerLocation", rt::Value::row({500, 400}));
  }
  static hg::Handle picker() {
    return hg::findall(hg::kRoot, {{"Tag", rt::Value("SelectColor")}}).at(0);
  }
  // The swatch `i` (1-based) of row `k` (1 at the top).
  static hg::Handle swatch(int k, int i) {
    // Swatches share one tag, so position tells them apart: row 1, swatch 7 lies at x = 10 + 6 *
    // 19 = 124, y = 68.
    for (const hg::Handle b : hg::findall(picker(), {{"Tag", rt::Value("precolor")}})) {
      const rt::Value p = hg::get(b, "Position");
      if (p[0] == 10 + (i - 1) * 19 && p[1] == 92 - 30 * k + 6) return b;
    }
    return std::nan("");
  }
  static bool open() {
    return !hg::findall(hg::kRoot, {{"Tag", rt::Value("SelectColor")}}).empty();
  }
};

TEST_F(ColorPicker, ThreeRowsOfSwatchesAndOneClickChooses) {
  hg::Rect where{};
  std::size_t swatches = 0;
  app.whenWaiting([&] {
    where = hg::pixel_position(picker());
    swatches = hg::findall(picker(), {{"Tag", rt::Value("precolor")}}).size();
    EXPECT_EQ(hg::get_string(picker(), "WindowStyle"), "modal");
    EXPECT_EQ(hg::get(swatch(2, 1), "BackgroundColor").to_doubles(), hg::copper(16).row_values(4));
    EXPECT_EQ(hg::get_string(swatch(3, 12), "TooltipString"), "User defined colors (Windows)");
    app.click(swatch(1, 7));
  });
  const rt::Value col = gn::selectcolor(owner);
  EXPECT_EQ(col.to_doubles(), (std::vector<double>{251.0 / 255, 228.0 / 255, 0}));
  EXPECT_EQ(where[2], 245);
  EXPECT_EQ(where[3], 92);
  EXPECT_EQ(where[0], 500 - 245 / 2.0);  // centred on the pointer
  // Half the height of 92 below the pointer: 400 - 46 = 354.
  EXPECT_EQ(where[1], 400 - 46);
  // Three rows of 12.
  EXPECT_EQ(swatches, 36u);
  EXPECT_FALSE(open());
}

TEST_F(ColorPicker, EscOrTheCloseBoxChooseNothingAndOtherKeysWait) {
  app.whenWaiting([&] {
    // An ordinary key must not end the wait, so the picker is still there to receive Esc (27).
    hg::key(picker(), hg::key_of_character('a'));
    EXPECT_TRUE(open());
    hg::key(picker(), hg::key_of_character(27));
  });
  EXPECT_TRUE(gn::selectcolor(owner).isempty());
  EXPECT_FALSE(open());
  app.whenWaiting([&] { app.close(picker()); });
  EXPECT_TRUE(gn::selectcolor(owner).isempty());
  EXPECT_FALSE(open());
}

TEST_F(ColorPicker, PlacedOnTheScreenNearACornerAndRefusedWithoutPalettes) {
  // Centring on (2, 3) would put the corner at (-120.5, -43), so the window has to be moved to
  // reach 1 or more.
  hg::set(hg::kRoot, "PointerLocation", rt::Value::row({2, 3}));
  hg::Rect where{};
  std::size_t swatches = 0;
  app.whenWaiting([&] {
    where = hg::pixel_position(picker());
    app.close(picker());
  });
  gn::selectcolor(owner);
  EXPECT_GE(where[0], 1);
  EXPECT_GE(where[1], 1);

  // A palette longer than a row shows its first 12 colours.
  hg::setappdata(owner, "WindowsColors", hg::jet(20).to_value());
  app.whenWaiting([&] {
    swatches = hg::findall(picker(), {{"Tag", rt::Value("precolor")}}).size();
    app.close(picker());
  });
  gn::selectcolor(owner);
  // The 20 colours of the replaced palette are cut to 12, which keeps the total at 36.
  EXPECT_EQ(swatches, 36u);

  hg::rmappdata(owner, "WindowsColors");
  // The palettes are read before the window is created, so the exception leaves nothing open.
  EXPECT_THROW(gn::selectcolor(owner), rt::RuntimeError);
  EXPECT_FALSE(open());
}

TEST_F(ColorPicker, TheCurrentFigureIsTheOwnerWithoutArgument) {
  // Makes the owner current, since the call without argument takes its palettes from the current
  // figure.
  hg::figure(owner);
  app.whenWaiting([&] {
    EXPECT_EQ(hg::getappdata(picker(), "gnomara"), rt::Value(owner));
    app.click(swatch(3, 1));
  });
  EXPECT_EQ(gn::selectcolor().to_doubles(), hg::vga().row_values(2));
}

}  // namespace
