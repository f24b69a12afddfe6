// The changes made in the object property dialog: its one handler `SetESO` acts on the tag of
// the control, quick-menu item or key that called. Geometry and colour change only through
// the edit operations; the dialog checks and clamps the values and keeps the bookkeeping keys
// of the record that the operations do not keep. Typed values are numbers or plain arithmetic
// ("2*3"), never evaluated as code.
#pragma once

#include <optional>
#include <string_view>

#include "platform/graphics/callback.hpp"

namespace gn {

void SetESO();

// The bounds of a typed read-out of the dialog ("altitude", "height", "width", "retrait");
// nothing for any other tag.
struct TypedLimits {
  double lo, hi;
};
std::optional<TypedLimits> typedlimits(std::string_view tag);

// The first finite number of a typed text (numbers separated by blanks or commas, or plain
// arithmetic), clamped to [lo, hi]; nothing when the text holds no finite number.
std::optional<double> typednumber(std::string_view text, double lo, double hi);

}  // namespace gn
