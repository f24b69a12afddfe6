#include "objectedit/selection_placeholder.hpp"

namespace gn {

// Does nothing yet: object editing is not built.
void unselectobject(hg::Handle /*hfig*/) {}

}  // namespace gn
