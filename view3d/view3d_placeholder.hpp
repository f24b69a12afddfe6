// The rest of the 3D view is not built yet: these entry points do nothing yet. The built
// axes, light and view-point marker (axes3d.hpp) come with this header so that its callers
// reach them as before.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "view3d/axes3d.hpp"

namespace gn {

// Start of a view drag on a press in the main window ("3D" forces the 3D view).
void startrzm(const std::string& mode = {});
void illuminationmodele3d(hg::Handle hfig, const std::string& material);
// Gives one 3D patch the window's lighting model.
void illuminationmodele3d(hg::Handle hfig, hg::Handle h);
// Fits the 3D axes to their content.
void axistight(hg::Handle ax);
// The entry of the gnomara3d program: says on the console that its window is not built.
void gnomara3d(const std::vector<std::string>& args);

}  // namespace gn
