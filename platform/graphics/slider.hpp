// Where a slider's arrows, trough and keys move its value. The value is the model's double:
// a toolkit's whole-number slider position only draws it, so a step never drifts off its size.
#pragma once

#include <array>

#include "platform/graphics/callback.hpp"

namespace hg {

// One move of a slider: an arrow (or arrow key) steps SliderStep(1) of its range, a click in
// the trough (or page up/down) SliderStep(2); Home and End go to its ends.
enum class SliderMove { ArrowUp, ArrowDown, PageUp, PageDown, ToMin, ToMax };

// The value a slider of range min..max and SliderStep `step` moves to from `value`:
// value ± step × (max − min), clamped to min..max. A value on the grid of either step (min +
// n × step × range) lands exactly on the grid point n ± k, so that 30 one-degree steps from 0
// give 30 and 30 back give 0, however the step's fraction rounds in binary. A value beyond an
// end moves from that end, a NaN from min. A slider without range (max <= min) keeps its value.
double slider_step(double value, double min, double max, const std::array<double, 2>& step,
                   SliderMove move);

// The same for a slider object, from its Value ([] as Min), Min, Max and SliderStep.
double slider_step(Handle slider, SliderMove move);

}  // namespace hg
