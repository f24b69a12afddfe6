// Prisms ("Prism"): a plan polygon extruded from its altitude up by its height, no floor.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// arg: a drawn plan polygon (np x 2), built with the main window's defaults and refreshing
// the shadows and masks; or a "Prism" record, checked and completed, refreshing nothing.
// A bad record raises rt::RuntimeError before anything is drawn.
void createprism(hg::Handle hfig, const rt::Value& arg);

// The faces of the prism h under a mesh of place p (from 1) of its mesh_handles: p = 1 its
// roof, p = k + 1 the wall from vertex k to the next one; as the prism's own face numbers,
// with that surface's outer normal. None when the prism's record has no such surface.
struct PrismPlace {
  std::vector<double> faces;
  std::array<double, 3> normal{};
};
std::optional<PrismPlace> prismplacefaces(hg::Handle h, std::size_t p);

}  // namespace gn
