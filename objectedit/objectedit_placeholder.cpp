#include "objectedit/objectedit_placeholder.hpp"

namespace gn {

void modifyobject() {}
void editselectedobject(const std::string&) {}
void panelwindows(const std::string&) {}
void setwindowposition(const std::string&) {}
void setmodeobject(hg::Handle) {}

void movecp() {}
void rotateobj() {}
void moveobj() {}
void liftobj() {}
void heightobj() {}
void endmovecp() {}
void endrotateobj() {}
void endmoveobj() {}
void endliftobj() {}
void endheightobj() {}

}  // namespace gn
