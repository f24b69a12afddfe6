#include <gtest/gtest.h>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/graphics/textmeasure.hpp"

namespace {

using hg::Handle;

void expect_rect(const rt::Value& v, const hg::Rect& r, const char* what) {
  ASSERT_EQ(v.numel(), 4u) << what;
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(v[i], r[i], 1e-9) << what << " [" << i << "]";
}

TEST(Units, PositionsConvertWhenUnitsChange) {
  hg::HeadlessApp app;  // 96 pixels per inch; fake font: 'x' of arial 8 is 6.4 x 13.333 px
  const Handle fig = hg::figure({{"Position", rt::Value::row({101, 201, 400, 300})}});
  const Handle c = hg::uicontrol(fig, {{"Position", rt::Value::row({41, 31, 96, 48})}});
  struct Case {
    const char* units;
    hg::Rect rect;
  };
  for (const Case& k : {Case{"points", {30, 22.5, 72, 36}},
                        {"inches", {40.0 / 96, 30.0 / 96, 1, 0.5}},
                        {"centimeters", {40.0 / 96 * 2.54, 30.0 / 96 * 2.54, 2.54, 1.27}},
                        {"normalized", {0.1, 0.1, 0.24, 0.16}},
                        {"characters", {40 / 6.4, 30 / (8 * 96 / 72.0 * 1.25), 15, 3.6}},
                        {"pixels", {41, 31, 96, 48}}}) {
    hg::set(c, "Units", k.units);
    expect_rect(hg::get(c, "Position"), k.rect, k.units);
  }
  // Fractional positions are kept as they are.
  hg::set(c, "Units", "normalized");
  hg::set(c, "Position", rt::Value::row({0.125, 0.5, 0.3333, 0.1}));
  expect_rect(hg::get(c, "Position"), {0.125, 0.5, 0.3333, 0.1}, "kept");
  // Normalized children follow their figure's size.
  hg::resize(fig, 800, 600);
  const hg::Rect px = hg::pixel_position(c);
  EXPECT_DOUBLE_EQ(px[0], 1 + 0.125 * 800);
  EXPECT_DOUBLE_EQ(px[3], 0.1 * 600);
  // Figures are placed on the screen.
  hg::set(fig, "Units", "normalized");
  expect_rect(hg::get(fig, "Position"), {100.0 / 1920, 200.0 / 1080, 800.0 / 1920, 600.0 / 1080},
              "figure");
}

TEST(Units, ExtentThroughTheTextMeasure) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  const Handle c = hg::uicontrol(fig, {{"Style", "text"}, {"String", "Hello"}, {"FontSize", 9.0}});
  // 5 characters of 0.6 em, em = 9 pt = 12 px; height 1.25 em.
  expect_rect(hg::get(c, "Extent"), {0, 0, 36, 15}, "one line");
  hg::set(c, "String", rt::Value::cellstr({"a", "abcdefghij"}));
  expect_rect(hg::get(c, "Extent"), {0, 0, 72, 30}, "two lines");
  hg::set(c, "Units", "points");
  expect_rect(hg::get(c, "Extent"), {0, 0, 54, 22.5}, "points");
  hg::set(c, "FontWeight", "bold");
  EXPECT_NEAR(hg::get(c, "Extent")[2], 54 * 1.1, 1e-9);
}

// With panels along the screen's left and bottom (a work area from x 51 and y 31, 900 x 740),
// the places are taken within the area.
TEST(Units, MoveguiPlacesTheWindowFrameOnTheWorkArea) {
  hg::HeadlessApp app;
  hg::set(hg::kRoot, "ScreenSize", rt::Value::row({1, 1, 1000, 800}));
  app.services().area = std::array<double, 4>{51, 31, 900, 740};
  const Handle fig = hg::figure({{"Position", rt::Value::row({1, 1, 400, 300})}});
  struct Case {
    const char* where;
    double x, y;
  };
  for (const Case& k : {Case{"onscreen", 55, 35},
                        {"center", 51 + (900 - 408) / 2.0 + 4, 31 + (740 - 334) / 2.0 + 4},
                        {"southeast", 51 + 900 - 408 + 4, 35},
                        {"northwest", 55, 31 + 740 - 334 + 4}}) {
    hg::movegui(fig, k.where);
    const rt::Value p = hg::get(fig, "Position");
    EXPECT_DOUBLE_EQ(p[0], k.x) << k.where;
    EXPECT_DOUBLE_EQ(p[1], k.y) << k.where;
  }
  // Taller than the area: its top (the title bar) stays on it.
  hg::set(fig, "Position", rt::Value::row({1, 1, 400, 900}));
  hg::movegui(fig, "onscreen");
  EXPECT_EQ(hg::get(fig, "Position"), rt::Value::row({55, 31 + 740 - 934 + 4, 400, 900}));
}

TEST(Units, MoveguiPlacesTheWindowFrameOnTheScreen) {
  hg::HeadlessApp app;
  hg::set(hg::kRoot, "ScreenSize", rt::Value::row({1, 1, 1000, 800}));
  const Handle fig = hg::figure({{"Position", rt::Value::row({-50, 700, 400, 300})}});
  // The frame adds 4 pixels of border around and 26 of title bar above the client area.
  struct Case {
    const char* where;
    double x, y;
  };
  for (const Case& k : {Case{"center", 1 + (1000 - 408) / 2.0 + 4, 1 + (800 - 334) / 2.0 + 4},
                        {"northwest", 5, 800 - 334 + 5},
                        {"northeast", 1000 - 408 + 5, 800 - 334 + 5},
                        {"southeast", 1000 - 408 + 5, 5}}) {
    hg::movegui(fig, k.where);
    const rt::Value p = hg::get(fig, "Position");
    EXPECT_DOUBLE_EQ(p[0], k.x) << k.where;
    EXPECT_DOUBLE_EQ(p[1], k.y) << k.where;
    EXPECT_DOUBLE_EQ(p[2], 400) << k.where;
  }
  hg::set(fig, "Position", rt::Value::row({-50, 700, 400, 300}));
  hg::movegui(fig, "onscreen");
  EXPECT_EQ(hg::get(fig, "Position"), rt::Value::row({5, 800 - 334 + 5, 400, 300}));
  hg::set(fig, "Position", rt::Value::row({100, 100, 400, 300}));
  hg::movegui(fig, "onscreen");  // already on the screen: stays
  EXPECT_EQ(hg::get(fig, "Position"), rt::Value::row({100, 100, 400, 300}));
}

}  // namespace
