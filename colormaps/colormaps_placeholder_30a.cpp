/*
 * Ignores the window handle and returns at once, leaving that window unchanged.
 */
#include "colormaps/colormaps_placeholder_30a.hpp"

namespace gn {

void selectcmap(hg::Handle) {}

}  // namespace gn
