/*
 * Lets the two saved-view calls link while they do nothing.
 */
#include "view3d/view3d_placeholder_commands.hpp"

namespace gn {

void applyview(const std::string&, hg::Handle) {}
void savecustomview() {}

}  // namespace gn
