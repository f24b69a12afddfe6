// A slider's arrows and trough move its value by exactly its step, and back to where it was.
#include "platform/graphics/slider.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"

namespace {

using hg::SliderMove;

struct Slider {
  const char* what;
  double min, max;
  std::array<double, 2> step;
};

// Sliders of the program whose steps have no exact binary form, and one that is no whole
// fraction of its range.
const Slider kSliders[] = {
    {"latitude, a degree", -90, 90, {1.0 / 180, 5.0 / 180}},
    {"colour, a 255th", 0, 1, {1.0 / 255, 10.0 / 255}},
    {"time, 7.5 degrees", -180, 180, {1.0 / 48, 1.0 / 24}},
    {"size, 0.05 from 0.1", 0.1, 1, {0.05, 0.1}},
    {"three hundredths", 0, 1, {0.03, 0.3}},
};

// The value k steps of `fraction` above min, as a user counts it.
double counted(const Slider& s, double fraction, int k) {
  const double n = std::round(1 / fraction);
  return std::abs(n * fraction - 1) < 1e-12 ? s.min + k * (s.max - s.min) / n
                                            : s.min + k * fraction * (s.max - s.min);
}

TEST(Slider, ArrowsStepExactlyAcrossTheRangeAndBack) {
  for (const Slider& s : kSliders) {
    const int n =
        static_cast<int>(std::ceil((s.max - s.min) / (s.step[0] * (s.max - s.min)) - 1e-9));
    double v = s.min;
    for (int k = 1; k <= n + 1; ++k) {
      v = hg::slider_step(v, s.min, s.max, s.step, SliderMove::ArrowUp);
      ASSERT_DOUBLE_EQ(v, k >= n ? s.max : counted(s, s.step[0], k)) << s.what << " step " << k;
      if (k < n && std::abs(1 / s.step[0] - std::round(1 / s.step[0])) < 1e-9) {
        ASSERT_EQ(v, counted(s, s.step[0], k)) << s.what << " step " << k;
      }
    }
    EXPECT_EQ(v, s.max) << s.what;  // the end itself, not a sum that misses it
    // Back down from the end: the steps count from it while it is off the grid.
    for (int k = 1; k <= n + 1; ++k)
      v = hg::slider_step(v, s.min, s.max, s.step, SliderMove::ArrowDown);
    EXPECT_EQ(v, s.min) << s.what;
  }
}

TEST(Slider, ThirtyDegreesUpAndBackLandOnTheDegrees) {
  const Slider& lat = kSliders[0];
  double v = 0;
  for (int k = 1; k <= 30; ++k) {
    v = hg::slider_step(v, lat.min, lat.max, lat.step, SliderMove::ArrowUp);
    ASSERT_EQ(v, k);
  }
  for (int k = 29; k >= 0; --k) {
    v = hg::slider_step(v, lat.min, lat.max, lat.step, SliderMove::ArrowDown);
    ASSERT_EQ(v, k);
  }
  // The trough's five degrees keep to the degrees as well.
  v = hg::slider_step(v, lat.min, lat.max, lat.step, SliderMove::PageUp);
  EXPECT_EQ(v, 5);
  v = hg::slider_step(v, lat.min, lat.max, lat.step, SliderMove::ArrowDown);
  EXPECT_EQ(v, 4);
  v = hg::slider_step(v, lat.min, lat.max, lat.step, SliderMove::PageDown);
  EXPECT_EQ(v, -1);
}

TEST(Slider, MovesFromAnyValueClampedToItsEnds) {
  const Slider& colour = kSliders[1];
  struct Case {
    double from;
    SliderMove move;
    double to;
  };
  const Case cases[] = {
      {3 / 255.0, SliderMove::PageUp, 13 / 255.0},          // a page of arrows stays on their grid
      {1.0 / 3, SliderMove::ArrowUp, 1.0 / 3 + 1.0 / 255},  // off the grid: value + step
      {1.0 / 3, SliderMove::PageDown, 1.0 / 3 - 10.0 / 255},
      {1 - 0.5 / 255, SliderMove::ArrowUp, 1},
      {0.5 / 255, SliderMove::ArrowDown, 0},
      {5 / 255.0, SliderMove::PageDown, 0},
      {1, SliderMove::ArrowUp, 1},
      {0, SliderMove::PageDown, 0},
      {0.4, SliderMove::ToMax, 1},
      {0.4, SliderMove::ToMin, 0},
      {2, SliderMove::ArrowDown, 1 - 1.0 / 255},  // a value set beyond the end steps from it
      {std::nan(""), SliderMove::ArrowUp, 1 / 255.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(hg::slider_step(c.from, colour.min, colour.max, colour.step, c.move), c.to)
        << c.from << " move " << static_cast<int>(c.move);
  // Without a range a slider does not move.
  EXPECT_EQ(hg::slider_step(4, 5, 5, {0.1, 0.5}, SliderMove::ArrowUp), 4);
}

TEST(Slider, OfAnObjectStepsFromItsProperties) {
  hg::HeadlessApp app;
  const hg::Handle fig = hg::figure();
  const hg::Handle s = hg::uicontrol(fig, {{"Style", "slider"},
                                           {"Min", -90},
                                           {"Max", 90},
                                           {"Value", 29},
                                           {"SliderStep", rt::Value::row({1.0 / 180, 5.0 / 180})}});
  EXPECT_EQ(hg::slider_step(s, SliderMove::ArrowUp), 30);
  EXPECT_EQ(hg::slider_step(s, SliderMove::PageDown), 24);
  hg::set(s, "Value", rt::Value());
  EXPECT_EQ(hg::slider_step(s, SliderMove::ArrowUp), -89);
}

}  // namespace
