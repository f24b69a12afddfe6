// The refreshes of the main window's controls, grid, axis lines and objects menu are not
// built yet: the window's construction and start-up call them where they must, and each
// does nothing yet.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

void updatebuttons(hg::Handle hfig);
void updatepositionsolaire(hg::Handle hfig);
void updateviewpoint(hg::Handle hfig);
void updatelatitudeville(hg::Handle hfig);
void listoftowns(hg::Handle hfig);
void updategrid(hg::Handle hfig);
void updatexyaxes(hg::Handle hfig);
void updateobjectsmenu(hg::Handle hfig);
void updateviewmenu(hg::Handle hfig);
// Passes a change ("title", ...) on to the separate windows of the main window.
void updateallwindows(hg::Handle hfig, const std::string& what);

}  // namespace gn
