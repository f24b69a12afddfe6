// STL model objects ("STL"): a triangle model placed in the scene as it was read, with its
// plan outline and its named selections of faces.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// arg: an "STL" record (model file, copy), completed as older files need and checked.
void createstl(hg::Handle hfig, const rt::Value& arg);
// arg: the import record of the STL model import window (name, file, unit, faces, vertices,
// normals, Xfr, Yfr, selection, optional color); mode is the window's "create". A record
// whose tables do not fit together raises rt::RuntimeError before anything is drawn.
void createstl(hg::Handle hfig, const rt::Value& arg, const std::string& mode);

// No face normal (nf x 3) turns up or down, its z rounded to 1e-6: seen from above the model
// has no area, and its plan patch shows its outline instead of its faces.
bool allvertical(const rt::Matrix& vnor);

}  // namespace gn
