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

void convertprism(hg::Handle, hg::Handle) {}
void deleteobject(hg::Handle, hg::Handle) {}
void updateselectedobject(hg::Handle, const std::string&, const rt::Value&, hg::Handle) {}
void initmodifyobject(hg::Handle) {}
void initmodifyobject() {}
void addtousedvalues(hg::Handle, const std::string&, double) {}

// Does nothing yet: object editing is not built.
void unselectobject(hg::Handle /*hfig*/) {}

}  // namespace gn
