#include "maps/refresh_placeholder.hpp"

namespace gn {

void resetvalues(hg::Handle) {}
void resetmaps(hg::Handle) {}

}  // namespace gn
