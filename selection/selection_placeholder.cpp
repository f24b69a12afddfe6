#include "selection/selection_placeholder.hpp"

namespace gn {

void listselection() {}
void objectsunderpointer() {}

}  // namespace gn
