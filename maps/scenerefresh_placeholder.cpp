#include "maps/scenerefresh_placeholder.hpp"

namespace gn {

// Does nothing yet: the cut at the view point is not built.
void updatemesh0(hg::Handle /*hfig*/) {}

// Does nothing yet: shadows are not built.
void updateshadows(hg::Handle /*hfig*/) {}

// Does nothing yet: sky masks are not built.
void updatemasks(hg::Handle /*hfig*/, const std::string& /*mode*/) {}

}  // namespace gn
