#include "projections/projections_placeholder_app.hpp"

namespace gn {

void isochrone(hg::Handle) {}
void perspective(hg::Handle) {}

}  // namespace gn
