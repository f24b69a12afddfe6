#include "maps/mapdrivers_placeholder_33.hpp"

namespace gn {

// Does nothing yet: the map drivers are not built.
int updatemap(hg::Handle) { return 0; }

// Does nothing yet: the altitude dialog is not built.

}  // namespace gn
