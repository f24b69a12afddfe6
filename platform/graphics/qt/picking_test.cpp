/*
 * Checks picking against a small figure whose axes map data to round pixel numbers, so each
 * expected hit can be worked out by hand. Each test first binds the list to the new axes, then
 * adds objects, and pick_at updates the list before it picks. Changes to a property are followed
 * by invalidate, since pick reads the list's items and not the model.
 */
#include "platform/graphics/qt/picking.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/graphics.hpp"

namespace hgqt {
namespace {

// Runs round the rectangle's corners, in step with the YData 0.2, 0.2, 0.8, 0.8 in flat.
rt::Value square_x(double x0, double x1) { return rt::Value::column({x0, x1, x1, x0}); }

class PickingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hg::reset();
    fig = hg::figure({{"Position", rt::Value::row({0, 0, 300, 200})}});
    // Data [0 1] x [0 1] over pixels 50..250 x 50..150.
    ax = hg::axes(fig, {{"Units", "pixels"}, {"Position", rt::Value::row({50, 50, 200, 100})},
                        {"XLim", rt::Value::row({0, 1})}, {"YLim", rt::Value::row({0, 1})},
                        {"ZLim", rt::Value::row({0, 10})}});
  }
  void TearDown() override { hg::reset(); }
  hg::Handle flat(double x0, double x1, double z) {
    return hg::patch(ax, {{"XData", square_x(x0, x1)}, {"YData", rt::Value::column({0.2, 0.2, 0.8, 0.8})},
                          {"ZData", rt::Value::column({z, z, z, z})}, {"FaceColor", "r"}});
  }
  hg::Handle pick_at(double px, double py) {
    list.update();
    return hgqt::pick(list, px, py);
  }
  hg::Handle fig = 0, ax = 0;
  DrawList list{0};
};

TEST_F(PickingTest, CentreOfAPatchAndTheNearestOfTwo) {
  list = DrawList(ax);
  const hg::Handle high = flat(0.1, 0.6, 10);
  // high covers pixels 70 to 170 across and low 130 to 230, so they overlap at 150; both span 70
  // to 130 upwards.
  const hg::Handle low = flat(0.4, 0.9, 0);  // newer, but under in the 2-D view
  EXPECT_EQ(pick_at(50 + 0.25 * 200, 100), high);
  EXPECT_EQ(pick_at(50 + 0.5 * 200, 100), high) << "overlap: the higher z is nearer";
  EXPECT_EQ(pick_at(50 + 0.8 * 200, 100), low);
  EXPECT_TRUE(std::isnan(pick_at(50 + 0.95 * 200, 100)));
  EXPECT_TRUE(std::isnan(pick_at(150, 55))) << "below the faces";
  hg::set(high, "HitTest", "off");
  list.invalidate(high);
  EXPECT_EQ(pick_at(50 + 0.5 * 200, 100), low);
  hg::set(low, "Visible", "off");
  list.invalidate(low);
  EXPECT_TRUE(std::isnan(pick_at(50 + 0.5 * 200, 100)));
}

TEST_F(PickingTest, LinesAndEdgesWithinTolerance) {
  list = DrawList(ax);
  const hg::Handle l = hg::line(ax, {{"XData", rt::Value::row({0, 1})}, {"YData", rt::Value::row({0.5, 0.5})}});
  // The line lies at pixel row 100: 2 pixels off is within the default tolerance of 3, 10 is not.
  EXPECT_EQ(pick_at(120, 102), l);
  EXPECT_TRUE(std::isnan(pick_at(120, 110)));
  // The same pixel through the camera: the renderer's transform agrees with the pick line.
  const rt::Matrix line = hg::pick_line(list.look().view, 120, 102);
  // (120 - 50) / 200 is 0.35 and (102 - 50) / 100 is 0.52.
  EXPECT_NEAR(line(0, 0), 0.35, 1e-9);
  EXPECT_NEAR(line(0, 1), 0.52, 1e-9);
}

}  // namespace
}  // namespace hgqt
