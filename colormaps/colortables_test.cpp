/*
 * Checks the colour tables against values worked out by hand. The maps are sampled at rows whose
 * position between two keys is known, the ramp at its corners and by its length, and the palettes
 * at chosen entries. Exact comparison is used where a key colour or constant must come through
 * untouched, and a tolerance where interpolation may round.
 */
#include "colormaps/colortables.hpp"

#include <gtest/gtest.h>

#include "colormaps/colormaps_testutil.hpp"
#include "platform/runtime/errors.hpp"

namespace {

TEST(ContinuousColormap, InterpolatesBetweenEvenlySpreadControlColours) {
  // Three controls at 0, 0.5, 1: row k of the map lies at k/255.
  const rt::Matrix map = gn::continuouscolormap(rt::Matrix({{0, 0, 1}, {1, 1, 1}, {1, 0, 0}}));
  ASSERT_EQ(map.rows, 256u);
  ASSERT_EQ(map.cols, 3u);
  struct Case {
    std::size_t k;
    double r, g, b;
  };
  // Row 51 lies at 0.2, which is 0.4 of the way from the first key to the second; row 204 lies at
  // 0.8, 0.6 of the way from the second to the third, so green and blue fall to 0.4.
  for (const Case& c : {Case{0, 0, 0, 1}, Case{255, 1, 0, 0}, Case{51, 0.4, 0.4, 1},
                        Case{204, 1, 0.4, 0.4}, Case{127, 254.0 / 255, 254.0 / 255, 1}}) {
    EXPECT_NEAR(map(c.k, 0), c.r, 1e-12) << c.k;
    EXPECT_NEAR(map(c.k, 1), c.g, 1e-12) << c.k;
    EXPECT_NEAR(map(c.k, 2), c.b, 1e-12) << c.k;
  }
}

TEST(ContinuousColormap, OneControlColourIsPlainAndNoneIsAnError) {
  const rt::Matrix map = gn::continuouscolormap(rt::Matrix({{0.2, 0.3, 0.4}}));
  ASSERT_EQ(map.rows, 256u);
  EXPECT_DOUBLE_EQ(map(0, 1), 0.3);
  EXPECT_DOUBLE_EQ(map(255, 2), 0.4);
  // A default-made matrix stands for a map with no key colours.
  EXPECT_THROW(gn::continuouscolormap(rt::Matrix()), rt::RuntimeError);
}

TEST(Itten, TwelveColoursOfTheCircle) {
  const rt::Matrix t = gn::itten();
  ASSERT_EQ(t.rows, 12u);
  ASSERT_EQ(t.cols, 3u);
  EXPECT_EQ(t.row_values(1), (std::vector<double>{0, 60, 174}));
  EXPECT_EQ(t.row_values(8), (std::vector<double>{249, 125, 0}));
  EXPECT_EQ(t.row_values(11), (std::vector<double>{169, 6, 125}));
}

TEST(ContinuousColormap, LibraryMapsAndTheKeyColoursThatSurviveExactly) {
  const rt::Matrix b2r = gn::continuouscolormap(gn::testing::keycolours("Blue2red"));
  EXPECT_EQ(b2r.row_values(0), (std::vector<double>{0, 0, 1}));
  EXPECT_NEAR(b2r(1, 0), 0, 1e-15);
  EXPECT_NEAR(b2r(1, 1), 0.012549, 5e-7);
  EXPECT_NEAR(b2r(1, 2), 1, 1e-15);
  EXPECT_EQ(b2r.row_values(255), (std::vector<double>{1, 0, 0}));

  // Black to white: colour i is (i-1)/255 in every channel.
  const rt::Matrix grey = gn::continuouscolormap(rt::Matrix({{0, 0, 0}, {1, 1, 1}}));
  for (std::size_t i = 0; i < 256; ++i) ASSERT_DOUBLE_EQ(grey(i, 1), i / 255.0) << i;

  // Three keys: colour 128 lies just below the middle key, colour 129 just above it.
  const rt::Matrix three = gn::continuouscolormap(rt::Matrix({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
  // Row 127 is at t = 254/255 between the first two keys, row 128 at t = 1/255 between the last
  // two, so red has stopped rising there and green has just begun.
  EXPECT_DOUBLE_EQ(three(127, 0), 254.0 / 255);
  EXPECT_DOUBLE_EQ(three(127, 1), 0);
  EXPECT_DOUBLE_EQ(three(128, 0), 1);
  EXPECT_NEAR(three(128, 1), 1.0 / 255, 1e-15);

  // 256 keys come back unchanged, also when they are not evenly spaced values.
  rt::Matrix keys(256, 3);
  // 37 and 256 share no factor, so red runs through all 256 levels in scrambled order and a row
  // taken from the wrong key would show.
  for (std::size_t i = 0; i < 256; ++i)
    keys(i, 0) = (i * 37 % 256) / 255.0, keys(i, 1) = (i % 7) / 7.0, keys(i, 2) = 0.5;
  // Exact equality holds because keys and rows get their positions from the same division by 255,
  // which makes t zero in each row before the last, and the last is copied.
  EXPECT_EQ(gn::continuouscolormap(keys), keys);
}

TEST(ColormapInterpolation, ResamplingFromFirstToLastColour) {
  const rt::Matrix map = gn::continuouscolormap(gn::testing::keycolours("Itten"));
  EXPECT_EQ(gn::colormapinterpolation(map, 1), map.rows_of({0}));
  EXPECT_EQ(gn::colormapinterpolation(map, 2), map.rows_of({0, 255}));
  // Same size in and out, but the values still pass through interp1, hence a tolerance instead of
  // equality.
  const rt::Matrix same = gn::colormapinterpolation(map, 256);
  for (std::size_t i = 0; i < map.numel(); ++i) ASSERT_NEAR(same[i], map[i], 1e-12) << i;
  // Five colours fall at 0, 0.25, 0.5, 0.75 and 1 while the keys are at 0, 0.5 and 1, so rows 1
  // and 3 are midpoints of neighbouring keys.
  const rt::Matrix five =
      gn::colormapinterpolation(rt::Matrix({{0, 0, 0}, {1, 0.5, 0}, {1, 1, 1}}), 5);
  EXPECT_EQ(five.row_values(1), (std::vector<double>{0.5, 0.25, 0}));
  EXPECT_EQ(five.row_values(3), (std::vector<double>{1, 0.75, 0.5}));
  EXPECT_EQ(gn::colormapinterpolation(rt::Matrix({{0.2, 0.3, 0.4}}), 3).row_values(2),
            (std::vector<double>{0.2, 0.3, 0.4}));
  EXPECT_THROW(gn::colormapinterpolation(map, 0), rt::RuntimeError);
}

TEST(Rgb, BlueCyanYellowRedRamp) {
  const rt::Matrix m = gn::rgb(256);
  ASSERT_EQ(m.rows, 256u);
  struct Case {
    std::size_t row;  // 1-based
    std::vector<double> colour;
  };
  // With s = 86 the corner colours are at rows 1, s = 86, 2s - 1 = 171 and 3s - 2 = 256.
  for (const Case& c :
       {Case{1, {0, 0, 1}}, Case{86, {0, 1, 1}}, Case{171, {1, 1, 0}}, Case{256, {1, 0, 0}}})
    EXPECT_EQ(m.row_values(c.row - 1), c.colour) << c.row;
  for (std::size_t r = 85; r < 171; ++r) ASSERT_EQ(m(r, 1), 1) << r;
  // The length moves in steps of three: 255 gives s = 85 and 253 colours, 257 gives s = 86 and
  // 256.
  EXPECT_EQ(gn::rgb(255).rows, 253u);
  EXPECT_EQ(gn::rgb(257).rows, 256u);
  // Too few colours asked: the shortest ramp, blue to red, instead of a division by zero.
  const rt::Matrix shortest = gn::rgb(2);
  ASSERT_EQ(shortest.rows, 4u);
  EXPECT_EQ(shortest.row_values(0), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(shortest.row_values(3), (std::vector<double>{1, 0, 0}));
}

TEST(Palettes, NamedAndAxisColoursAndTheWheelScaled) {
  const rt::Value named = gn::param_predefinedcolors();
  ASSERT_EQ(named.rows(), 11u);
  ASSERT_EQ(named.cols(), 2u);
  EXPECT_EQ(named.cell_at(0).str(), "Sand");
  // With 11 rows, cell 11 is the first of the second column: the colour that belongs to cell 0.
  // Cell 21 pairs with cell 10 in the same way.
  EXPECT_EQ(named.cell_at(11).to_doubles(), (std::vector<double>{243, 227, 139}));
  EXPECT_EQ(named.cell_at(10).str(), "DarkRed");
  EXPECT_EQ(named.cell_at(21).to_doubles(), (std::vector<double>{217, 41, 0}));
  const rt::Matrix axes = gn::param_defaultaxiscolor();
  EXPECT_EQ(axes.row_values(2), (std::vector<double>{0, 64.0 / 255, 128.0 / 255}));
  const rt::Matrix wheel = gn::itten();
  // The wheel is stored in 0 to 255, so a user who needs 0 to 1 divides: 251/255 is 0.9843.
  EXPECT_NEAR(wheel(6, 0) / 255, 0.9843, 5e-5);
  EXPECT_NEAR(wheel(6, 1) / 255, 0.8941, 5e-5);
}

TEST(Fade2gray, PlanesReplacedByTheirMean) {
  // A 1 x 2 picture: a red pixel and a grey one.
  const rt::Value A = rt::Value::array({1, 2, 3}, {1, 0.4, 0, 0.4, 0, 0.4});
  // The six numbers are three planes of two pixels: red (1, 0.4), green (0, 0.4), blue (0, 0.4).
  // The first pixel's mean is 1/3, and the grey one must keep its 0.4.
  const std::vector<double> grey = gn::fade2gray(A).to_doubles();
  const std::vector<double> expected = {1.0 / 3, 0.4, 1.0 / 3, 0.4, 1.0 / 3, 0.4};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(grey[i], expected[i], 1e-15) << i;
  EXPECT_EQ(gn::fade2gray(A).dims(), A.dims());
  EXPECT_THROW(gn::fade2gray(rt::Value::zeros({2, 2})), rt::RuntimeError);
}

}  // namespace
