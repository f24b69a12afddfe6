// The skyline editor "Skyline": a chart of elevation against azimuth from North to North on
// which each skyline point is a dot dragged with the mouse. Every drag that ends writes the
// outline to the main window's `Skyline` and redraws it on the sun chart.
#pragma once

#include <string>

namespace gn {

// "init": builds the editor on the current window (the main window), shows it and returns
// when it is closed. "move": a pointer motion of a drag. "endmove": the end of a drag.
// "end": closes the editor. "set" (a key) and anything else do nothing.
void editskyline(const std::string& action);

}  // namespace gn
