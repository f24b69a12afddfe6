// Black or white over a background, and patches drawn from per-face corner copies.
#pragma once

#include <array>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Black or white for text and lines over `colb`: an RGB row, a colour letter, or the handle
// of a figure, axes, uicontrol or patch. Anything it cannot read gives black.
std::array<double, 3> foregroundcolor(const rt::Value& colb);

// A patch whose faces carry their own corner copies (XData/YData/ZData one column per face)
// from a face list (3 or 4 columns; NaN in the 4th makes a triangle) and a vertex list.
// With `h` an axes the patch is created there, with `h` a patch that patch is reset;
// without `h` the current axes receives a new patch. A vertex number out of range raises
// rt::RuntimeError before anything is drawn.
hg::Handle patchopengl(const rt::Value& faces, const rt::Value& vertices);
hg::Handle patchopengl(const rt::Value& faces, const rt::Value& vertices, hg::Handle h);

}  // namespace gn
