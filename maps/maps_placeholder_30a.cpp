/*
 * Empty bodies with unnamed parameters: a call returns at once and changes no window.
 */
#include "maps/maps_placeholder_30a.hpp"

namespace gn {

void setaltitude(hg::Handle) {}
void computevalueatpoint(hg::Handle) {}
void computevalueatpoint(hg::Handle, const std::string&) {}
void changevaluetype(hg::Handle, double, double) {}

}  // namespace gn
