// The ties between measuring meshes and the real objects they lie on, made again by name in a
// freshly built scene: every object has new handles, so the stored ones name nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// A tie that a real object lists but that no single mesh of the scene answers.
struct UnmadeTie {
  std::string object;  // the real object's name
  std::string mesh;    // the name its list gives the mesh
};

// Ties every mesh of the plan of hfig named in a real object's list to that object again:
// mesh_handles and mesh_names of panels and prisms, column 5 of an STL model's
// mesh_selection, hreal of the mesh. An entry whose name no mesh, or more than one mesh,
// bears is dropped (NaN) and returned. A scene without measuring meshes changes nothing.
std::vector<UnmadeTie> updaterealmeshes(hg::Handle hfig);
// The same ties among the objects drawn in the axes ax.
std::vector<UnmadeTie> relinkmeshes(hg::Handle ax);

}  // namespace gn
