#include "selection/selection_placeholder.hpp"

namespace gn {

void listselection() {}

}  // namespace gn
