// The refresh of the object property dialog: every read-out, check box, slider and colour
// button from the edited object's record, the controls a linked object may not change
// greyed out, and the drawings of the main window that go with the dialog (the mesh side of
// a vertical panel, the face regions of an STL model, the map mesh of a solar panel).
#pragma once

#include <array>
#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// dlg: the dialog window. Never changes the object record.
void UpdateButtonsESO(hg::Handle dlg);

// The side arrow of a vertical panel from (x1, y1) to (x2, y2) whose mesh lies on side s (+1:
// left of the direction): five plan points, a shaft of a quarter of the length from the
// middle and a closed head.
std::array<std::array<double, 2>, 5> panelarrow(double x1, double y1, double x2, double y2,
                                                double s);

// The name of the map a main window computes ("sun factor", ...); for solar panels the
// "stereography2" maps have no name.
std::string mapname(const std::string& projection, bool solarpanel);

// The result line of a solar panel's map: the energy E (kWh) of a sun map, the range of the
// values of a factor map.
std::string mapresult(const std::string& projection, double E, double vmin, double vmax);

}  // namespace gn
