/*
 * Gives the object list command an empty body, so calls do nothing.
 */
#include "selection/selection_placeholder_commands.hpp"

namespace gn {

void listselection() {}

}  // namespace gn
