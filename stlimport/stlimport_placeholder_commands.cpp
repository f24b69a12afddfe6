#include "stlimport/stlimport_placeholder_commands.hpp"

namespace gn {

void stl() {}

}  // namespace gn
