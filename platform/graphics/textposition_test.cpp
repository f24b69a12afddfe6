#include "platform/graphics/textposition.hpp"

#include <gtest/gtest.h>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"

namespace {

using hg::Handle;
using rt::Value;

void expect_near(const Value& got, std::vector<double> want, const std::string& what) {
  ASSERT_EQ(got.numel(), want.size()) << what;
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << what << " [" << k << "]";
}

// A plot box of 200 x 100 pixels whose lower-left corner is figure pixel (51, 51), showing
// x 0..10 and y 0..5: the text at data (5, 2.5) sits 100 x 50 pixels into the box.
class TextUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    fig = hg::figure({{"Position", Value::row({100, 100, 400, 300})}});
    ax = hg::axes(fig, {{"Units", "pixels"}, {"Position", Value::row({51, 51, 200, 100})},
                        {"XLim", Value::row({0, 10})}, {"YLim", Value::row({0, 5})}});
    t = hg::text(ax, {{"Position", Value::row({5, 2.5, 0})}, {"String", "A"}});
  }
  hg::HeadlessApp app;
  Handle fig = 0, ax = 0, t = 0;
};

TEST_F(TextUnits, PositionFollowsAChangeOfUnits) {
  // The fake measure's character: 0.6 x 1.25 em of an 8-point font at 96 pixels per inch.
  const double cw = 0.6 * 8 * 96 / 72, ch = 1.25 * 8 * 96 / 72;
  struct Case {
    const char* units;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"pixels", {100, 50, 0}},
      {"normalized", {0.5, 0.5, 0}},
      {"points", {75, 37.5, 0}},
      {"inches", {100.0 / 96, 50.0 / 96, 0}},
      {"characters", {100 / cw, 50 / ch, 0}},
  };
  for (const Case& c : cases) {
    hg::set(t, "Units", c.units);
    expect_near(hg::get(t, "Position"), c.expected, c.units);
    const hg::Vec3 at = hg::text_anchor_pixels(t);
    EXPECT_NEAR(at.x, 151, 1e-9) << c.units << ": the anchor stays where it was drawn";
    EXPECT_NEAR(at.y, 101, 1e-9) << c.units;
    hg::set(t, "Units", "data");
    expect_near(hg::get(t, "Position"), {5, 2.5, 0}, std::string("back from ") + c.units);
  }
  // From one non-data unit to another directly.
  hg::set(t, "Units", "normalized");
  hg::set(t, "Units", "pixels");
  expect_near(hg::get(t, "Position"), {100, 50, 0}, "normalized to pixels");
}

TEST_F(TextUnits, DataPositionsInA3DViewKeepTheirHeight) {
  hg::set(ax, "ZLim", Value::row({0, 2}));
  hg::view(ax, 30, 40);
  hg::set(t, "Position", Value::row({3, 1, 1.5}));
  hg::set(t, "Units", "pixels");
  hg::set(t, "Units", "data");
  expect_near(hg::get(t, "Position"), {3, 1, 1.5}, "round trip through pixels");
}

}  // namespace
