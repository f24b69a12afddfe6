// Commands of the STL window that are accepted and do nothing yet.
#include "stlimport/stltools.hpp"

namespace gn {

void SetSTL(hg::Handle) {}
void StartFunction(hg::Handle, const std::string&) {}
void StopFunction(hg::Handle) {}
void DeleteSelectionSTL(hg::Handle) {}
void DeleteSelectionSTL(hg::Handle, const std::vector<double>&) {}

}  // namespace gn
