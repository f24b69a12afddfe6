// Horizontal measuring meshes ("Hmesh"): a flat mesh at one altitude over a plan polygon, less
// its openings, carrying map values.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// arg: a drawn plan polygon (np x 2, three or more distinct points enclosing an area), meshed
// at a tenth of its plan diagonal at the view point's height; or a "Hmesh" record (model file,
// copy), completed and checked, whose mesh is kept as stored. Returns the plan patch. A bad
// polygon or record raises rt::RuntimeError before anything is drawn.
hg::Handle createhorizontalmesh(hg::Handle hfig, const rt::Value& arg);
// The same, then tied: altitude alti, name name1, real object hreal, openings Xw, Yw (lists of
// x and y columns, cut out grown by the set-back, stored as given).
hg::Handle createhorizontalmesh(hg::Handle hfig, const rt::Value& arg, const rt::Value& hreal,
                                const std::string& name1, double alti, const rt::Value& Xw,
                                const rt::Value& Yw);

// The mesh keys X, Y, Z, tri and tabc of a "Hmesh" record made again from its polygone, Xw,
// Yw, size, retrait and altitude (an edit meshes the mesh again so).
void meshhorizontalmesh(rt::Value& rec);

}  // namespace gn
