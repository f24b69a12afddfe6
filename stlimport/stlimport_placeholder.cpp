#include "stlimport/stlimport_placeholder.hpp"

namespace gn {

void stl() {}

}  // namespace gn
