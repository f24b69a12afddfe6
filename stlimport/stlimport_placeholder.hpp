// The STL import window is not built yet: its entry point does nothing yet.
#pragma once

namespace gn {

void stl();

}  // namespace gn
