/*
 * Satisfies calls to the map export; the handle is ignored.
 */
#include "results/results_placeholder.hpp"

namespace gn {

void exportmapresults(hg::Handle) {}

}  // namespace gn
