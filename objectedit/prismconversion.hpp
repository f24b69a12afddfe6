// A prism replaced by the single panels that bound it: a horizontal roof panel and one
// vertical wall panel per side of its outline.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// The prism of plan patch ho of main window |hfig|; a negative hfig asks the user first (and
// says first that the prism's measuring meshes and their maps go with it, when it carries
// any). The roof is "Roof<name>" at altitude + height in the prism's colour lightened by 0.1
// (at most 1), the walls "Wall1<name>" ... "Wall<n><name>" on the sides from each vertex to
// the next, the last one back to the first. Any answer but "Yes" changes nothing.
void convertprism(hg::Handle ho, hg::Handle hfig);

}  // namespace gn
