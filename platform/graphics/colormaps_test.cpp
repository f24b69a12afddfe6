/*
 * Checks the colour maps against known rows and the RGB to HSV conversion against known colours. A
 * table of names and functions drives the tests that hold for the maps of variable length: size,
 * value range and lookup by name. The others pin down single maps at lengths whose rows can be
 * worked out by hand. A shared helper compares one row at a time within a given tolerance.
 */
#include "platform/graphics/colormaps.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/runtime/errors.hpp"

namespace {

using Map = rt::Matrix (*)(std::size_t);

struct NamedMap {
  const char* name;
  Map f;
};

const NamedMap kMaps[] = {{"jet", hg::jet},       {"hsv", hg::hsv},       {"gray", hg::gray},
                          {"hot", hg::hot},       {"pink", hg::pink},     {"spring", hg::spring},
                          {"summer", hg::summer}, {"autumn", hg::autumn}, {"winter", hg::winter},
                          {"copper", hg::copper}, {"cool", hg::cool}};

// r counts from 0, while failure messages count rows from 1. A tolerance of 0 demands exact
// values.
void expect_row(const rt::Matrix& m, std::size_t r, double red, double green, double blue,
                double tol, const std::string& what) {
  EXPECT_NEAR(m(r, 0), red, tol) << what << " row " << r + 1;
  EXPECT_NEAR(m(r, 1), green, tol) << what << " row " << r + 1;
  EXPECT_NEAR(m(r, 2), blue, tol) << what << " row " << r + 1;
}

TEST(Colormaps, EveryMapHasTheAskedRowsOfValidColours) {
  // Length 0 must give an empty table with three columns, and 1 has no step between rows. The odd
  // lengths reach the rounding in maps that split their rows into parts.
  for (const NamedMap& map : kMaps)
    for (std::size_t m : {0u, 1u, 2u, 3u, 5u, 12u, 64u, 257u}) {
      const rt::Matrix c = map.f(m);
      ASSERT_EQ(c.rows, m) << map.name;
      ASSERT_EQ(c.cols, 3u) << map.name;
      for (double v : c.data) {
        EXPECT_GE(v, 0.0) << map.name << " " << m;
        EXPECT_LE(v, 1.0) << map.name << " " << m;
      }
    }
}

// The user palette of the colour choosers is rows 5 to 16 of copper(16), four decimals.
TEST(Colormaps, CopperOfSixteenRows) {
  const rt::Matrix c = hg::copper(16);
  expect_row(c, 0, 0, 0, 0, 0, "copper");
  const double palette[12][3] = {
      {0.3333, 0.2083, 0.1327}, {0.4167, 0.2604, 0.1658}, {0.5, 0.3125, 0.199},
      {0.5833, 0.3646, 0.2322}, {0.6667, 0.4166, 0.2653}, {0.75, 0.4687, 0.2985},
      {0.8333, 0.5208, 0.3317}, {0.9167, 0.5729, 0.3648}, {1, 0.625, 0.398},
      {1, 0.677, 0.4312},       {1, 0.7291, 0.4643},      {1, 0.7812, 0.4975}};
  // Row index 4 has the ramp value 4/15, and 1.25 times that is 0.3333. The tolerance is half a
  // unit in the fourth decimal, as far as rounding can move the listed values.
  for (std::size_t k = 0; k < 12; ++k)
    expect_row(c, k + 4, palette[k][0], palette[k][1], palette[k][2], 5e-5, "copper");
}

TEST(Colormaps, VgaPalette) {
  const rt::Matrix c = hg::vga();
  ASSERT_EQ(c.rows, 16u);
  const double want[16][3] = {{1, 1, 1},   {0.75, 0.75, 0.75}, {1, 0, 0},   {1, 1, 0},
                              {0, 1, 0},   {0, 1, 1},          {0, 0, 1},   {1, 0, 1},
                              {0, 0, 0},   {0.5, 0.5, 0.5},    {0.5, 0, 0}, {0.5, 0.5, 0},
                              {0, 0.5, 0}, {0, 0.5, 0.5},      {0, 0, 0.5}, {0.5, 0, 0.5}};
  for (std::size_t r = 0; r < 16; ++r)
    expect_row(c, r, want[r][0], want[r][1], want[r][2], 0, "vga");
}

TEST(Colormaps, JetPassesBlueCyanYellowRed) {
  const rt::Matrix c = hg::jet(64);
  // With 64 rows each ramp climbs in steps of 1/16, and centring cuts off the first 8 steps of
  // blue, so it starts at 9/16.
  expect_row(c, 0, 0, 0, 0.5625, 1e-15, "jet");
  expect_row(c, 7, 0, 0, 1, 1e-15, "jet");
  expect_row(c, 23, 0, 1, 1, 1e-15, "jet");
  expect_row(c, 39, 1, 1, 0, 1e-15, "jet");
  expect_row(c, 55, 1, 0, 0, 1e-15, "jet");
  expect_row(c, 63, 0.5, 0, 0, 1e-15, "jet");
  // Here the ramp is just two full rows, and blue, green and red each start one row after the
  // other.
  EXPECT_EQ(hg::jet(4), rt::Matrix({{0, 0, 1}, {0, 1, 1}, {1, 1, 0}, {1, 0, 0}}));
  // Lengths that are not multiples of four keep the ends dark blue and dark red.
  for (std::size_t m : {5u, 6u, 7u, 9u, 13u}) {
    const rt::Matrix j = hg::jet(m);
    EXPECT_EQ(j(0, 0), 0) << m;
    EXPECT_GT(j(0, 2), 0) << m;
    EXPECT_EQ(j(m - 1, 2), 0) << m;
    EXPECT_GT(j(m - 1, 0), 0) << m;
  }
}

TEST(Colormaps, HotRisesRedThenGreenThenBlue) {
  const rt::Matrix c = hg::hot(64);  // 24 rows of red, 24 of green, 16 of blue
  // The first row is already one step up the red ramp, so it is 1/24 and not black.
  expect_row(c, 0, 1.0 / 24, 0, 0, 1e-15, "hot");
  expect_row(c, 23, 1, 0, 0, 1e-15, "hot");
  expect_row(c, 47, 1, 1, 0, 1e-15, "hot");
  // Row index 48 is the first with any blue, one step of 16.
  expect_row(c, 48, 1, 1, 1.0 / 16, 1e-15, "hot");
  expect_row(c, 63, 1, 1, 1, 1e-15, "hot");
  // With one row there is no red or green part, and the single blue step is already full, hence
  // white.
  expect_row(hg::hot(1), 0, 1, 1, 1, 0, "hot(1)");
}

TEST(Colormaps, HsvIsTheHueCircleWithoutRepeatingRed) {
  const rt::Matrix c = hg::hsv(6);
  // Six rows step the hue by 1/6, so each row falls on the start of a sector and is a pure primary
  // or secondary colour. The tolerance allows for sixths not being exact in binary.
  const double want[6][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
  for (std::size_t r = 0; r < 6; ++r)
    expect_row(c, r, want[r][0], want[r][1], want[r][2], 1e-12, "hsv");
}

TEST(Colormaps, FirstAndLastRows) {
  struct Case {
    Map f;
    const char* name;
    double first[3], last[3];
  };
  // The first row of pink comes from hot's 1/24 and gray's 0: the root of (1/24)/3 is 0.11785,
  // while green and blue stay 0.
  const Case cases[] = {
      {hg::gray, "gray", {0, 0, 0}, {1, 1, 1}},
      {hg::spring, "spring", {1, 0, 1}, {1, 1, 0}},
      {hg::summer, "summer", {0, 0.5, 0.4}, {1, 1, 0.4}},
      {hg::autumn, "autumn", {1, 0, 0}, {1, 1, 0}},
      {hg::winter, "winter", {0, 0, 1}, {0, 1, 0.5}},
      {hg::cool, "cool", {0, 1, 1}, {1, 0, 1}},
      {hg::copper, "copper", {0, 0, 0}, {1, 0.7812, 0.4975}},
      {hg::pink, "pink", {0.1178511302, 0, 0}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    const rt::Matrix m = c.f(64);
    expect_row(m, 0, c.first[0], c.first[1], c.first[2], 1e-9, c.name);
    expect_row(m, 63, c.last[0], c.last[1], c.last[2], 1e-9, c.name);
  }
  // Intermediate rows are evenly spaced.
  expect_row(hg::gray(5), 1, 0.25, 0.25, 0.25, 1e-15, "gray(5)");
  // The middle of three rows has the ramp value 0.5, so green is 0.5 + 0.25.
  expect_row(hg::summer(3), 1, 0.5, 0.75, 0.4, 1e-15, "summer(3)");
}

TEST(Colormaps, ByName) {
  for (const NamedMap& map : kMaps) {
    const auto c = hg::colormap_by_name(map.name, 12);
    ASSERT_TRUE(c.has_value()) << map.name;
    EXPECT_EQ(*c, map.f(12)) << map.name;
  }
  // The length 3 is ignored, and all 16 rows come back.
  EXPECT_EQ(hg::colormap_by_name("vga", 3), hg::vga());
  EXPECT_FALSE(hg::colormap_by_name("Jet", 12).has_value());
  EXPECT_FALSE(hg::colormap_by_name("blue2red", 12).has_value());
}

}  // namespace

namespace {

TEST(Rgb2hsv, KnownColoursAndRoundTrip) {
  struct Case {
    std::array<double, 3> rgb, hsv;
  };
  // The last case by hand: blue is largest and the spread is 0.6, so the hue is (4 - 0.2/0.6)/6 =
  // 0.6111 and the saturation 0.6/0.8 = 0.75.
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 1}},
      {{0, 1, 0}, {1.0 / 3, 1, 1}},
      {{0, 0, 1}, {2.0 / 3, 1, 1}},
      {{1, 1, 0}, {1.0 / 6, 1, 1}},
      {{1, 0, 1}, {5.0 / 6, 1, 1}},
      {{0, 0, 0}, {0, 0, 0}},
      {{0.5, 0.5, 0.5}, {0, 0, 0.5}},
      {{1, 0, 0.5}, {11.0 / 12, 1, 1}},  // hue below 0 wraps
      {{0.2, 0.4, 0.8}, {0.6111111111111112, 0.75, 0.8}},
  };
  for (const Case& c : cases) {
    const rt::Matrix hsv = hg::rgb2hsv(rt::Matrix({{c.rgb[0], c.rgb[1], c.rgb[2]}}));
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(hsv(0, k), c.hsv[k], 1e-12) << c.rgb[0] << c.rgb[1] << c.rgb[2];
    double r = 0, g = 0, b = 0;
    // Converting back also works for black and grey, whose hue is only a placeholder: with
    // saturation 0 all three components equal the value.
    hg::hsv_to_rgb(hsv(0, 0), hsv(0, 1), hsv(0, 2), r, g, b);
    EXPECT_NEAR(r, c.rgb[0], 1e-12);
    EXPECT_NEAR(g, c.rgb[1], 1e-12);
    EXPECT_NEAR(b, c.rgb[2], 1e-12);
  }
  // A table without rows is accepted as long as it has three columns; the two-column table below
  // is refused.
  EXPECT_EQ(hg::rgb2hsv(rt::Matrix(0, 3)).rows, 0u);
  EXPECT_THROW(hg::rgb2hsv(rt::Matrix({{1, 0}})), rt::RuntimeError);
}

}  // namespace
