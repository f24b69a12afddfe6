// What the model file reader asks of the 3D view. Not built yet: each does nothing for now.
#pragma once

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Placeholder: will show the view point in the 3D axes; does nothing yet.
void showviewpoint3d(hg::Handle hfig);
// Placeholder: will apply the lighting model `model` to every 3D object; does nothing yet.
void illuminationmodele3d(hg::Handle hfig, const rt::Value& model);

}  // namespace gn
