#include "maps/refresh_placeholder_sunchart.hpp"

namespace gn {

// Nothing to recompute until the shadows, masks and maps exist.
void updateshadows(hg::Handle, bool) {}
void updatemasks(hg::Handle, std::string_view) {}
void resetmaps(hg::Handle) {}
void resetvalues(hg::Handle) {}

}  // namespace gn
