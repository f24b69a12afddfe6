/*
 * Accepts a window handle and returns without touching it.
 */
#include "results/results_placeholder_commands.hpp"

namespace gn {

void exportmapresults(hg::Handle) {}

}  // namespace gn
