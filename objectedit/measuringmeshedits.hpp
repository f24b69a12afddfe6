// The edit operations of the measuring meshes: horizontal ("Hmesh"), vertical ("Vmesh") and
// surface ("Smesh") meshes. Map values belong to the points they were computed on, so every
// call, whatever its operation, first drops the mesh's map values and shows it as a plain
// wire frame in the colour that stands out from the window's background. A mesh casts no
// shadow: nothing else is refreshed.
//
//   Hmesh: "move", "rotate", "lift", "drawresize", "retrait", "size"
//   Vmesh: "move", "rotate", "lift", "height", "drawresize", "retrait", "size"
//   Smesh: "move", "rotate", "lift", "retrait", "size"
//
// Each returns true when its kind took the operation. A value the mesher refuses raises
// rt::RuntimeError before the mesh's geometry changes.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

bool UpdateSHmesh(hg::Handle h, const std::string& prop, const rt::Value& value, hg::Handle hfig);
bool UpdateSVmesh(hg::Handle h, const std::string& prop, const rt::Value& value, hg::Handle hfig);
bool UpdateSSmesh(hg::Handle h, const std::string& prop, const rt::Value& value, hg::Handle hfig);

}  // namespace gn
