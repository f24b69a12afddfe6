// The period editor: the modal window in which the user sets the period of the sun maps on
// an isochronal chart (solar hours across, days up), its time step, the cut date of the day
// numbering and the site's altitude. Every edit goes straight into the main window's keys.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Opens the editor on main window `hhel` and returns once it is closed. When the period,
// the time step, the cut date or the altitude changed, the computed maps and point values
// of the window are forgotten; any change marks the model modified.
void editperiod(hg::Handle hhel);
// The editor on the current figure.
void editperiod();
// An action of the editor's controls and drags ("set", "preparemove", "move", "moveA",
// "endmove"); any other text does nothing.
void editperiod(const std::string& action);

// Registers the "editperiod" dispatcher that the editor's callback strings reach.
void register_editperiod();

// Draws the isochronal grid of the main window's cut month into the chart of editor `hfig`.
void DrawPE(hg::Handle hfig);
// Shows the main window's period, check boxes, texts and menu ticks in editor `hfig`.
void updatePE(hg::Handle hfig);

}  // namespace gn
