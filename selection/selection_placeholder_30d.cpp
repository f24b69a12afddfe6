/*
 * Gives the plan pick an empty body, so a call returns at once.
 */
#include "selection/selection_placeholder_30d.hpp"

namespace gn {

void objectsunderpointer() {}

}  // namespace gn
