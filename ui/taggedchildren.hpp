// The children of an axes that bear a tag (the marks of a selection among the objects of a
// plan), found without reading every child: each axes asked about has its children kept by
// tag, in step with every change of them.
#pragma once

#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// The direct children of `ax` that bear `tag`, hidden ones included, newest first.
std::vector<hg::Handle> taggedchildren(hg::Handle ax, const char* tag);

}  // namespace gn
