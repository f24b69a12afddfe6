// Vertical measuring meshes ("Vmesh"): a flat mesh on a wall rectangle standing on a plan
// segment, less its openings, carrying map values.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// arg: a drawn segment (2 x 2, two distinct end points), from the ground up by the window's
// ObjectHeight (0.01 m at least), meshed at a tenth of its diagonal; or a "Vmesh" record,
// completed and checked, whose mesh is kept as stored. Returns the plan line. A bad segment
// or record raises rt::RuntimeError before anything is drawn.
hg::Handle createverticalmesh(hg::Handle hfig, const rt::Value& arg);
// The same, then tied: altitude alti, height (0.01 m at least), name name1, real object hreal,
// openings Xw (abscissae along the segment) and Zw (heights above the ground).
hg::Handle createverticalmesh(hg::Handle hfig, const rt::Value& arg, const rt::Value& hreal,
                              const std::string& name1, double alti, double height,
                              const rt::Value& Xw, const rt::Value& Zw);

// The mesh keys X, Y, Z, tri and tabc of a "Vmesh" record made again from the first two rows
// of its polygone, its altitude, height, size, retrait, Xw and Zw (an edit meshes it so).
void meshverticalmesh(rt::Value& rec);

}  // namespace gn
