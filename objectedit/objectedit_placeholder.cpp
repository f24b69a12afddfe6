#include "objectedit/objectedit_placeholder.hpp"

namespace gn {

void panelwindows(const std::string&) {}
void setwindowposition(const std::string&) {}

void convertprism(hg::Handle, hg::Handle) {}

void copyobject(hg::Handle, hg::Handle) {}

bool UpdateSSpanel(hg::Handle, const std::string&, const rt::Value&, hg::Handle) {
  return false;
}
bool UpdateSHmesh(hg::Handle, const std::string&, const rt::Value&, hg::Handle) {
  return false;
}
bool UpdateSVmesh(hg::Handle, const std::string&, const rt::Value&, hg::Handle) {
  return false;
}
bool UpdateSSmesh(hg::Handle, const std::string&, const rt::Value&, hg::Handle) {
  return false;
}

}  // namespace gn
