// The energy evolution window of a map: how the power received by the map changes over the
// hours and days of its period, drawn by UpdateEE. Its display settings are the main window's
// EnergyEvolutionProperties, shared by every such window of that main window; the selected
// day and time step belong to the window's own copy of the map's record.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Opens a new window for the map object whose plan patch is hm; nothing when the object has
// no evolution record.
void eevol(hg::Handle hm);
// The window's callbacks on the current figure: "keyboard", "set", "object", "close",
// "update"; any other action does nothing.
void eevol(const std::string& action);

void InitEE(hg::Handle hm);
void createTB(hg::Handle hfig, double nbj);
// The menu item, toolbar button or curve whose callback runs.
void SetEE(hg::Handle hfig);
// A key: the typed character cc (0 for none) and the key name ck.
void KeyboardEE(hg::Handle hfig, int cc, const std::string& ck);
void KeyboardEE(hg::Handle hfig);  // the figure's current character and key
void KeyFunctionEE(hg::Handle hfig, const std::string& ck);
void ObjectEE(hg::Handle hfig);
// Redraws every other energy evolution window.
void UpdateAllEE(hg::Handle hfig);
void CloseEE(hg::Handle hfig);

// Closes the energy evolution windows of main window hhel (when it closes or drops its model).
void closeevolutionwindows(hg::Handle hhel);

}  // namespace gn
