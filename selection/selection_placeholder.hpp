// The object list window is not built yet: its entry point does nothing yet.
#pragma once

namespace gn {

void listselection();

}  // namespace gn
