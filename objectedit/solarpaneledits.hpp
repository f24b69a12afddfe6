// The edit operations of a solar panel ("Spanel"): an inclined rectangle standing on its
// horizontal base edge, with a map mesh of its own.
//
//   "move" [dx dy]       the panel, its map mesh and its rotation centre (back to the base
//                        midpoint) carried in plan
//   "rotate" M           turned about centreRotation; the caller adds the angle to alpha
//   "rotatex" degrees    new inclination on the same base edge; the caller stores phi
//   "lift" altitude      the base edge raised or lowered
//   "height", "width", "size", "retrait"   the panel built again about its base midpoint
//   "color" [r g b]
//
// Every geometry operation drops the map values (they belong to the old geometry) and shows
// the panel in its plain colour; "color" shows the plain colour and keeps the values. Returns
// true when the operation is one of these. A width or height of 0 where the operation divides
// by it, or a size the map mesher refuses, raises rt::RuntimeError and changes nothing.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

bool UpdateSSpanel(hg::Handle h, const std::string& prop, const rt::Value& value, hg::Handle hfig);

}  // namespace gn
