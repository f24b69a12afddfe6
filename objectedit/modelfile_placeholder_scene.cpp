#include "objectedit/modelfile_placeholder_scene.hpp"

namespace gn {

// Does nothing yet: object editing is not built.
void unselectobject(hg::Handle /*hfig*/) {}

}  // namespace gn
