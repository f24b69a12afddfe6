// Images ("Image"): a picture laid flat on a horizontal rectangle, below everything in the
// plan and at its altitude in 3D. Images never enter the scene triangle set.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// A picture just read (rows x columns, or rows x columns x 3) at `scale` metres per pixel,
// named `name` when no object bears it, else the next ImageNNNN.
void createimage(hg::Handle hfig, const rt::Value& M, double scale, const std::string& name);
// An "Image" record (model file, copy), checked and completed; a bad record raises
// rt::RuntimeError before anything is drawn.
void createimage(hg::Handle hfig, const rt::Value& record);

}  // namespace gn
