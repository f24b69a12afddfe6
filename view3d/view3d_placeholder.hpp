// The 3D view is not built yet. createaxes3d gives the main window a bare 3D axes tagged
// "axes3D" so that the window can be laid out; the other entry points do nothing yet.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

hg::Handle createaxes3d(hg::Handle hfig);
// Start of a view drag on a press in the main window ("3D" forces the 3D view).
void startrzm(const std::string& mode = {});
void showviewpoint3d(hg::Handle hfig);
void showviewpoint3d();  // the current window
void illuminationmodele3d(hg::Handle hfig, const std::string& material);
// Gives one 3D patch the window's lighting model.
void illuminationmodele3d(hg::Handle hfig, hg::Handle h);
// Fits the 3D axes to their content.
void axistight(hg::Handle ax);
// Places the sun light of the 3D view.
void updatelight(hg::Handle hfig);
// Opens a separate 3D view window on the current main window: does nothing yet.
void gnomara3d();
// The entry of the gnomara3d program: says on the console that its window is not built.
void gnomara3d(const std::vector<std::string>& args);

}  // namespace gn
