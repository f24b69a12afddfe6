/*
 * Gives the three selection entry points empty bodies, so calls return unchanged.
 */
#include "selection/selection_placeholder.hpp"

namespace gn {

void listselection() {}
void listselection(const std::vector<hg::Handle>&) {}
void objectsunderpointer() {}

}  // namespace gn
