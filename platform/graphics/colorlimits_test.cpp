/*
 * Checks the automatic limits through the CLim property of an axes, not by calling the range
 * functions. The first test puts one patch at a time into the axes and varies its colour data. The
 * second keeps a surface and an image together and follows the limits as data, mapping and limit
 * mode change.
 */
#include "platform/graphics/colorlimits.hpp"

#include <gtest/gtest.h>

#include "platform/graphics/graphics.hpp"

namespace {

using hg::Handle;
using rt::Value;

// Two triangles over four vertices: per-vertex data has 4 rows, per-face data 2.
Value verts() { return Value::matrix(4, 2, {0, 1, 1, 0, 0, 0, 1, 1}); }
// Values are listed column by column, so the faces are 1 2 3 and 1 3 4, the two halves of the unit
// square.
Value faces() { return Value::matrix(2, 3, {1, 1, 2, 3, 3, 4}); }

class ColorLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    // The model is reached through free functions and outlasts a test, so it is reset on both
    // sides.
    hg::reset();
    ax = hg::axes(hg::figure());
  }
  void TearDown() override { hg::reset(); }
  Handle ax = 0;
};

TEST_F(ColorLimits, AutomaticCLimIsTheRangeOfTheMappedData) {
  struct Case {
    const char* name;
    hg::PropList props;
    Value expected;
  };
  const Case cases[] = {
      {"per-vertex data", {{"FaceVertexCData", Value::column({2, 4, 6, 8})}}, Value::row({2, 8})},
      {"per-face data", {{"FaceVertexCData", Value::column({-3, 5})}}, Value::row({-3, 5})},
      {"one value", {{"FaceVertexCData", Value(7.0)}}, Value::row({6, 8})},
      {"NaN skipped", {{"FaceVertexCData", Value::column({1, NAN, 3, 2})}}, Value::row({1, 3})},
      {"true colours", {{"FaceVertexCData", Value::matrix(4, 3, std::vector<double>(12, 0.5))}},
       Value::row({0, 1})},
      {"direct mapping",
       {{"FaceVertexCData", Value::column({2, 4, 6, 8})}, {"CDataMapping", "direct"}},
       Value::row({0, 1})},
      {"rows fitting nothing", {{"FaceVertexCData", Value::column({2, 4, 6})}}, Value::row({0, 1})},
      {"invisible", {{"FaceVertexCData", Value::column({2, 4, 6, 8})}, {"Visible", "off"}},
       Value::row({0, 1})},
      {"no colour data", {}, Value::row({0, 1})},
  };
  for (const Case& c : cases) {
    hg::PropList props = c.props;
    props.emplace_back("Vertices", verts());
    props.emplace_back("Faces", faces());
    const Handle p = hg::patch(ax, props);
    EXPECT_EQ(hg::get(ax, "CLim"), c.expected) << c.name;
    EXPECT_EQ(hg::get_string(ax, "CLimMode"), "auto") << c.name;
    // Without this the next case would also count this patch's range.
    hg::delete_object(p);
  }
}

TEST_F(ColorLimits, SurfacesImagesAndChangesAreFollowed) {
  const Handle s = hg::surface(ax, {{"XData", Value::row({0, 1})}, {"YData", Value::row({0, 1})},
                                    {"ZData", Value::matrix(2, 2, {1, 2, 3, 4})}});
  EXPECT_EQ(hg::get(ax, "CLim"), Value::row({1, 4})) << "a surface without CData: its heights";
  // The image adds -10..0 to the surface's 1..4, and the merged range is -10..4.
  const Handle im = hg::image(ax, {{"CData", Value::matrix(1, 2, {-10, 0})}, {"CDataMapping", "scaled"}});
  EXPECT_EQ(hg::get(ax, "CLim"), Value::row({-10, 4}));
  hg::set(im, "CDataMapping", "direct");
  EXPECT_EQ(hg::get(ax, "CLim"), Value::row({1, 4}));
  // Explicit CData takes the place of the heights, so 1..4 no longer counts.
  hg::set(s, "CData", Value::matrix(2, 2, {0, 0, 0, 20}));
  EXPECT_EQ(hg::get(ax, "CLim"), Value::row({0, 20}));
  // Setting the limits makes them manual, and they stay as set.
  hg::set(ax, "CLim", Value::row({5, 6}));
  EXPECT_EQ(hg::get_string(ax, "CLimMode"), "manual");
  // Changed while the limits are manual: 99 must not show until the mode is auto again.
  hg::set(s, "CData", Value::matrix(2, 2, {0, 0, 0, 99}));
  EXPECT_EQ(hg::get(ax, "CLim"), Value::row({5, 6}));
  hg::set(ax, "CLimMode", "auto");
  EXPECT_EQ(hg::get(ax, "CLim"), Value::row({0, 99}));
}

}  // namespace
