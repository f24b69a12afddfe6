// Measuring meshes laid on real objects and tied to them: on a horizontal panel, a vertical
// panel, a face of a prism or a face selection of an STL model. The mesh's hreal names the
// object; the object keeps the mesh in mesh_handles and mesh_names (panels, prisms) or in
// column 5 of its mesh_selection (STL models). The mesh's name ties the two again after a
// model file is read, so it must be borne by no other object: a taken name raises
// rt::RuntimeError before anything is made.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// A horizontal mesh named after the panel hs ("<nom>_mesh") over its outline, less its
// openings, at its altitude.
void createmeshonhpanel(hg::Handle hfig, hg::Handle hs);
// A vertical mesh named "<nom>_mesh" on the wall hs, less its openings.
void createmeshonvpanel(hg::Handle hfig, hg::Handle hs);
// id 1: the roof ("<nom>_mesh_roof", at the top of the prism); id k + 1: side k, the wall from
// vertex k to vertex k + 1, the last side closing the outline ("<nom>_mesh_face<k>").
void createmeshonprism(hg::Handle hfig, hg::Handle hs, int id);
// Every face: the roof, then sides 1 to nP. No mesh is made when one of the names is taken.
void createmeshonprism(hg::Handle hfig, hg::Handle hs);
// A surface mesh named "<selection name>_mesh" on row indi (from 1) of the model's
// mesh_selection, its normal turned with the model.
void createmeshonstlface(hg::Handle hfig, hg::Handle hs, int indi);

}  // namespace gn
