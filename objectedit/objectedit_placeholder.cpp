/*
 * Accepts any edit action and returns without touching the selection.
 */
#include "objectedit/objectedit_placeholder.hpp"

namespace gn {

void editselectedobject(const std::string&) {}

}  // namespace gn
