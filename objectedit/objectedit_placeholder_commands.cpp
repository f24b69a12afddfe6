/*
 * Empty bodies for the drawing and editing commands: the void ones return at once, and the others
 * return default values, which for readimage means a scale of 1.
 */
#include "objectedit/objectedit_placeholder_commands.hpp"

namespace gn {

void unselectobject(hg::Handle) {}
rt::Value createpolygon() {
  return {};
}
rt::Value createsegment() {
  return {};
}
ImageChoice readimage(hg::Handle) {
  return {};
}
void convertprism(hg::Handle, hg::Handle) {}
void deleteobject(hg::Handle, hg::Handle) {}
void interactivemultiselection() {}
void updateselectedobject(hg::Handle, const std::string&, const rt::Value&, hg::Handle) {}
void initmodifyobject(hg::Handle) {}
void initmodifyobject() {}
void addtousedvalues(hg::Handle, const std::string&, double) {}

}  // namespace gn
