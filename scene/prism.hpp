// Prisms ("Prism"): a plan polygon extruded from its altitude up by its height, no floor.
#pragma once

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// arg: a drawn plan polygon (np x 2), built with the main window's defaults and refreshing
// the shadows and masks; or a "Prism" record, checked and completed, refreshing nothing.
// A bad record raises rt::RuntimeError before anything is drawn.
void createprism(hg::Handle hfig, const rt::Value& arg);

}  // namespace gn
