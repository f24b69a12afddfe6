// The object property dialog: the modal window in which the user edits the selected object of
// a main window (its name, colour, altitude, height, the values of its kind, whether it is
// active and shown, and its linked measuring meshes). Every change is applied at once through
// the edit operations; there is no OK or Cancel. "init" opens it and returns when it is closed,
// "set" is the callback of its controls, quick menus and keys, "end" closes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

void editselectedobject(const std::string& action);

// Opens the dialog of the current figure's selected object; returns once it is closed. An
// object of a kind without a layout (a group) opens nothing.
void InitESO();
// Closes the dialog (the current figure) and takes away what it drew in the main window.
void EndESO();

// The layout number of a kind of object; 0 for a kind without a layout.
int propertylayout(std::string_view type);

// The values typed before as heights and elevations of a main window, each once, ascending.
std::vector<double> usedvalues(hg::Handle hfig);

}  // namespace gn
