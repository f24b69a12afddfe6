#include "platform/graphics/slider.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/graphics/graphics.hpp"

namespace hg {

namespace {

// How far from a grid point, in steps, a value still counts as on it: far above the rounding
// of a sum of doubles, far below anything a slider shows.
constexpr double kOnGrid = 1e-6;

// The grid point of the step `fraction` that v lies on, if any. Where 1/fraction is a whole
// number N (1/180, 1/255, 0.1) the points are computed as min + n × range / N, exact for the
// round values such a step is meant to reach, where n × fraction × range is not (1/180 has no
// exact binary form).
std::optional<double> grid_point(double v, double min, double span, double fraction) {
  if (!(fraction > 0)) return std::nullopt;
  const double per = 1 / fraction, whole = std::round(per);
  const bool reciprocal = whole >= 1 && std::abs(per - whole) <= 1e-9 * per;
  const double t = reciprocal ? (v - min) * whole / span : (v - min) / (fraction * span);
  const double n = std::round(t);
  if (!(std::abs(t - n) <= kOnGrid)) return std::nullopt;
  return reciprocal ? min + n * span / whole : min + n * (fraction * span);
}

}  // namespace

double slider_step(double value, double min, double max, const std::array<double, 2>& step,
                   SliderMove move) {
  if (!(max > min)) return value;
  if (move == SliderMove::ToMin) return min;
  if (move == SliderMove::ToMax) return max;
  const double span = max - min;
  const bool page = move == SliderMove::PageUp || move == SliderMove::PageDown;
  const double direction = move == SliderMove::ArrowUp || move == SliderMove::PageUp ? 1 : -1;
  const double from = std::isnan(value) ? min : std::clamp(value, min, max);
  const double raw = from + direction * step[page ? 1 : 0] * span;
  double v = raw;
  for (double fraction : step)
    if (const std::optional<double> g = grid_point(raw, min, span, fraction)) {
      v = *g;
      break;
    }
  // The ends are the slider's own numbers, not a sum that misses them by a rounding.
  if (std::abs(v - max) <= 1e-9 * span) return max;
  if (std::abs(v - min) <= 1e-9 * span) return min;
  return std::clamp(v, min, max);
}

double slider_step(Handle slider, SliderMove move) {
  const double min = get_double(slider, "Min"), max = get_double(slider, "Max");
  const rt::Value v = get(slider, "Value");
  const rt::Value s = get(slider, "SliderStep");
  const std::array<double, 2> step =
      s.numel() == 2 ? std::array<double, 2>{s[0], s[1]} : std::array<double, 2>{0.01, 0.1};
  return slider_step(v.isempty() ? min : v.scalar(), min, max, step, move);
}

}  // namespace hg
