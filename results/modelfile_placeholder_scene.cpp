#include "results/modelfile_placeholder_scene.hpp"

namespace gn {

// Does nothing yet: the ties of measuring meshes are not rebuilt.
void updaterealmeshes(hg::Handle /*hfig*/) {}

}  // namespace gn
