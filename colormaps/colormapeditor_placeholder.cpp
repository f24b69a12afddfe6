#include "colormaps/colormapeditor_placeholder.hpp"

namespace gn {

void ccolormap() {}

}  // namespace gn
