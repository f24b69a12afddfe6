/*
 * Gives the callers functions that return at once and change nothing.
 */
#include "views/views_placeholder_30a.hpp"

namespace gn {

void gnomara2d() {}
void focuson2d(hg::Handle) {}

}  // namespace gn
