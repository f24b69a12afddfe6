// Where a text stands in its figure: the anchor its Position names, in whichever Units. Data
// units go through the axes' camera; the other units measure from the lower-left corner of
// the axes' plot box (normalized: fractions of the box). The renderer places texts with it,
// hit testing finds them with it, and a change of Units keeps the anchor where it is.
#pragma once

#include <string_view>

#include "platform/graphics/callback.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/runtime/value.hpp"

namespace hg {

// Figure pixels (x, y, from the lower left) of a text's anchor; z is the depth of a
// data-units anchor in front of the camera (0 otherwise). x is NaN when it cannot be placed.
Vec3 text_anchor_pixels(Handle text);

// The Position [x y z] that puts a text's anchor at figure pixels (px, py) in `units`; z is
// kept from `previous` (data units: the point of the pick line at the previous height).
rt::Value text_position_at(Handle text, double px, double py, std::string_view units,
                           const rt::Value& previous);

}  // namespace hg
