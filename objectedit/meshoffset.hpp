// One offset (set-back from the border of the meshed surface) for every measuring mesh of a
// main window, each mesh meshed again by its own edit operation.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// The offset a mesh takes for a requested one: never more than 5 % of the mesh's smallest
// extent (Hmesh: the smaller plan range of its outline; Vmesh: its plan length or its height;
// Smesh: the smaller range of its points in the plane of its face).
double meshoffsetfor(hg::Handle mesh, double retrait);

// Every "Hmesh", then "Vmesh", then "Smesh" of the plan axes given meshoffsetfor(mesh,
// retrait), with the message window "Changing meshes offset" open meanwhile. Without meshes
// nothing happens.
void modifyallmeshesoffset(double retrait, hg::Handle hfig);

}  // namespace gn
