#include "objectedit/objectedit_placeholder.hpp"

namespace gn {

void editselectedobject(const std::string&) {}
void panelwindows(const std::string&) {}
void setwindowposition(const std::string&) {}

}  // namespace gn
