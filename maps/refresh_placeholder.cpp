/*
 * Empty bodies: a call returns at once and changes nothing.
 */
#include "maps/refresh_placeholder.hpp"

namespace gn {

void resetvalues(hg::Handle) {}
void resetmaps(hg::Handle) {}
void createvalueatpoint(hg::Handle, double, double, const rt::Value&, const std::string&) {}

}  // namespace gn
