#include "results/results_placeholder.hpp"

namespace gn {

// Does nothing yet: the ties of measuring meshes are not rebuilt.
void updaterealmeshes(hg::Handle /*hfig*/) {}

void exportmapresults(hg::Handle) {}

}  // namespace gn
