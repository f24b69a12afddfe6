// What the model file operations ask of the main window: refreshing its controls and menus
// from its keys after a model is read, and its titles. Not built yet: each does nothing for
// now (figurename returns the name as given).
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Placeholders: will refresh the main window's town list, figure, site, sun position,
// sliders, buttons, axes, view point marker, objects menu, view menu and grid from its keys;
// each does nothing yet.
void listoftowns(hg::Handle hfig);
void updatefigure(hg::Handle hfig);
void updatelatitudeville(hg::Handle hfig);
void updatepositionsolaire(hg::Handle hfig);
void updatesliders(hg::Handle hfig);
void updatebuttons(hg::Handle hfig);
void updatexyaxes(hg::Handle hfig);
void updateviewpoint(hg::Handle hfig);
void updateobjectsmenu(hg::Handle hfig);
void updateviewmenu(hg::Handle hfig);
void updategrid(hg::Handle hfig);
// Placeholder: will build the window title from the model's file name; returns `name` as it
// is for now.
std::string figurename(const std::string& name, hg::Handle hfig);
// Placeholder: will refresh (`what` "title": retitle) the projection windows of hfig; does
// nothing yet.
void updateallwindows(hg::Handle hfig, const std::string& what);

}  // namespace gn
