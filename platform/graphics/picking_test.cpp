#include "platform/graphics/picking.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"

namespace hg {
namespace {

using rt::Value;

Value square_x(double x0, double x1) { return Value::column({x0, x1, x1, x0}); }

class PickingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fig = figure({{"Position", Value::row({0, 0, 300, 200})}});
    // Data [0 1] x [0 1] over pixels 50..250 x 50..150.
    ax = axes(fig, {{"Units", "pixels"}, {"Position", Value::row({50, 50, 200, 100})},
                    {"XLim", Value::row({0, 1})}, {"YLim", Value::row({0, 1})},
                    {"ZLim", Value::row({0, 10})}});
  }
  Handle flat(double x0, double x1, double z) {
    return patch(ax, {{"XData", square_x(x0, x1)}, {"YData", Value::column({0.2, 0.2, 0.8, 0.8})},
                      {"ZData", Value::column({z, z, z, z})}, {"FaceColor", "r"}});
  }
  Handle pick_at(double px, double py) { return hg::pick(ax, px, py); }
  HeadlessApp app;
  Handle fig = 0, ax = 0;
};

TEST_F(PickingTest, CentreOfAPatchAndTheNearestOfTwo) {
  const Handle high = flat(0.1, 0.6, 10);
  const Handle low = flat(0.4, 0.9, 0);  // newer, but under in the 2-D view
  EXPECT_EQ(pick_at(50 + 0.25 * 200, 100), high);
  EXPECT_EQ(pick_at(50 + 0.5 * 200, 100), high) << "overlap: the higher z is nearer";
  EXPECT_EQ(pick_at(50 + 0.8 * 200, 100), low);
  EXPECT_TRUE(std::isnan(pick_at(50 + 0.95 * 200, 100)));
  EXPECT_TRUE(std::isnan(pick_at(150, 55))) << "below the faces";
  set(high, "HitTest", "off");
  EXPECT_EQ(pick_at(50 + 0.5 * 200, 100), low);
  set(low, "Visible", "off");
  EXPECT_TRUE(std::isnan(pick_at(50 + 0.5 * 200, 100)));
}

// A bow-tie outline is hit in its two lobes, not in the triangles between them (even-odd).
TEST_F(PickingTest, ABowTieIsHitInItsLobesOnly) {
  const Handle tie = patch(ax, {{"XData", Value::column({0.1, 0.9, 0.9, 0.1})},
                                {"YData", Value::column({0.1, 0.9, 0.1, 0.9})},
                                {"FaceColor", "r"}, {"EdgeColor", "none"}});
  EXPECT_EQ(pick_at(50 + 0.2 * 200, 100), tie);
  EXPECT_EQ(pick_at(50 + 0.4 * 200, 100), tie) << "next to where the edges cross";
  EXPECT_EQ(pick_at(50 + 0.8 * 200, 100), tie);
  EXPECT_TRUE(std::isnan(pick_at(150, 50 + 0.2 * 100))) << "between the lobes, below";
  EXPECT_TRUE(std::isnan(pick_at(150, 50 + 0.8 * 100))) << "between the lobes, above";
}

TEST_F(PickingTest, LinesAndEdgesWithinTolerance) {
  const Handle l = line(ax, {{"XData", Value::row({0, 1})}, {"YData", Value::row({0.5, 0.5})}});
  EXPECT_EQ(pick_at(120, 102), l);
  EXPECT_TRUE(std::isnan(pick_at(120, 110)));
  // The same pixel through the camera: the renderer's transform agrees with the pick line.
  const Value line = pick_line(ax, 120, 102);
  EXPECT_NEAR(line.at(0, 0), 0.35, 1e-9);
  EXPECT_NEAR(line.at(0, 1), 0.52, 1e-9);
}

// Two squares standing upright, seen along +y: the near one is low, the far one tall. A
// press where both show hits the near one, whatever their heights.
TEST_F(PickingTest, TheNearestSurfaceWinsNotTheHighest) {
  set(ax, "YLim", Value::row({0, 10}));
  view(ax, 0, 0);  // looking along +y: y = 0 is nearest
  auto upright = [&](double y, double top) {
    return patch(ax, {{"XData", square_x(0.2, 0.8)}, {"YData", Value::column({y, y, y, y})},
                      {"ZData", Value::column({0, 0, top, top})}, {"FaceColor", "g"}});
  };
  const Handle near_low = upright(2, 4);
  const Handle far_tall = upright(8, 9);
  const std::array<double, 4> both = data_to_pixels(ax, 0.5, 5, 2);
  const std::array<double, 4> only_far = data_to_pixels(ax, 0.5, 5, 6);
  EXPECT_EQ(pick_at(both[0], both[1]), near_low);
  EXPECT_EQ(pick_at(only_far[0], only_far[1]), far_tall);
  // The press on the figure runs the same picker.
  press(fig, {both[0], both[1]});
  EXPECT_EQ(get_double(fig, "CurrentObject"), near_low);
}

// What the renderer clips away (outside the limits, Clipping on) is not hit; the press
// reaches what lies behind.
TEST_F(PickingTest, ClippedPartsAreNotHit) {
  struct Case {
    const char* name;
    double near_z;
    const char* clipping;
    bool near_hit;
  };
  const Case cases[] = {
      {"inside the limits", 5, "on", true},
      {"above the limits, clipped", 12, "on", false},
      {"above the limits, not clipped", 12, "off", true},
  };
  for (const Case& c : cases) {
    const Handle behind = flat(0.1, 0.9, 1);
    const Handle near = flat(0.1, 0.9, c.near_z);
    set(near, "Clipping", c.clipping);
    EXPECT_EQ(pick_at(150, 100), c.near_hit ? near : behind) << c.name;
    delete_object(near);
    delete_object(behind);
  }
  // A line leaving the box is hit where it is inside and not beyond.
  const Handle l = line(ax, {{"XData", Value::row({0.5, 1.5})}, {"YData", Value::row({0.5, 0.5})}});
  set(ax, "XLim", Value::row({0, 1}));
  EXPECT_EQ(pick_at(50 + 0.9 * 200, 100), l);
  EXPECT_TRUE(std::isnan(pick_at(250 + 3, 100))) << "3 pixels right of the box: clipped";
}

// The axes' title and labels are drawn around the box when they have a text; their
// Position ([0 0 0]) means nothing to a press.
TEST_F(PickingTest, EmptyTitleAndLabelsAreNeverHitAndTextsAreHitWhereDrawn) {
  for (const char* name : {"Title", "XLabel", "YLabel"})
    EXPECT_EQ(get(get(ax, name).scalar(), "Position"), Value::row({0, 0, 0}));
  EXPECT_TRUE(std::isnan(pick_at(50, 50))) << "the data origin";
  press(fig, {50, 50});
  EXPECT_EQ(get_double(fig, "CurrentObject"), ax);
  const Handle title = get(ax, "Title").scalar();
  set(title, "String", "Sun");
  EXPECT_TRUE(std::isnan(pick_at(50, 50)));
  // Above the box, centred: the fake measure gives "Sun" at 10 points 3 x 8 px by 16.7 px.
  EXPECT_EQ(pick_at(150, 150 + 4 + 8), title);
  EXPECT_TRUE(std::isnan(pick_at(150 + 20, 150 + 4 + 8)));
  set(ax, "Visible", "off");
  EXPECT_TRUE(std::isnan(pick_at(150, 150 + 4 + 8))) << "a hidden axes draws no title";
  set(ax, "Visible", "on");
  // An ordinary text in normalized units, over a patch: texts are painted over the picture.
  const Handle under = flat(0.1, 0.9, 9);
  const Handle t = text(ax, {{"Units", "normalized"}, {"Position", Value::row({0.5, 0.5, 0})},
                             {"String", "x"}, {"HorizontalAlignment", "center"}});
  EXPECT_EQ(pick_at(150, 100), t);
  EXPECT_EQ(pick_at(150 + 10, 100), under);
}

}  // namespace
}  // namespace hg
