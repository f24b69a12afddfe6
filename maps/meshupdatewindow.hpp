// The mesh update window: a small modal bar over every map-carrying object of a main window
// (its active measuring meshes and its solar panels that carry a map) that sets one element
// size for all of them, lists their meshes, opens the map options and recomputes every map.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mesh/meshsize.hpp"
#include "platform/graphics/callback.hpp"

namespace gn {

// Opens the window on the current figure, a main window, and returns once it is closed.
void updatemeshes();
// "set": the action of the window's control or key press that runs; anything else does
// nothing.
void updatemeshes(const std::string& action);
void register_updatemeshes();

// The map objects of a main window: its active "Hmesh", "Vmesh" and "Smesh" patches, in this
// kind order, then its "Spanel" patches that carry a map.
std::vector<hg::Handle> mapobjects(hg::Handle hhel);

// The slider's range over the objects' own ranges, and the mean of their element sizes
// brought into it; [0, 1] and 0 without objects.
struct MeshSizeRange {
  double smin = 0, smax = 1, smean = 0;
};
MeshSizeRange meshsizerange(const std::vector<MeshSize>& ranges, const std::vector<double>& sizes);
// The element size each object takes for a requested size: the request brought into the
// object's own range.
std::vector<double> meshsizesfor(double va, const std::vector<MeshSize>& ranges);

// Computes the map of every object of M in turn (`compute` returns 1 when it got no values)
// under a wait window that offers to stop, prints the total time, marks the model modified
// when at least one map was computed and names in an error box the objects whose map could
// not be computed. A stop ends the series: the stopped map is told by `compute` (`updatemap`
// says so itself), and the box names the maps that were not reached.
using MapComputation = std::function<int(hg::Handle)>;
void updateallmaps(hg::Handle hhel, const std::vector<hg::Handle>& M,
                   const MapComputation& compute);

}  // namespace gn
