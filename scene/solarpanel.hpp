// Solar panels ("Spanel"): a tilted rectangle that casts shadows and carries a map mesh.
#pragma once

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// arg: a drawn segment (2 x 2, two distinct points): a panel as wide as the segment, centred on
// its middle, facing -y, tilted 60 degrees, at the window's ObjectHeight, refreshing the shadows
// and masks; or a "Spanel" record (model file, copy), checked, whose corners and map mesh are
// kept as stored, refreshing nothing. A bad segment or record raises rt::RuntimeError before
// anything is drawn.
void createsolarpanel(hg::Handle hfig, const rt::Value& arg);

}  // namespace gn
