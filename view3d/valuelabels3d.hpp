// The value labels of the map objects of a 3D window: for each visible map with values, a
// short vertical line from its middle and a framed text at its top giving its mean sunny
// duration, its total energy or its mean factor, with its area; the total energy of all
// labelled objects on the console.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// The label text of one map object, from the value va (a mean, or for energy a total in
// kWh) and its area atot (m²), as the window's projection, map type and mean mode ask.
std::string valuelabel3d(double va, double atot, const std::string& projection, double type,
                         double imean);

// "" draws the labels anew, "update" only when some are shown, "delete" removes them (the
// axes limits fitted again in each case). A main window is left as it is.
void updatedisplayvalues3d(hg::Handle hfig, const std::string& mode = "");

}  // namespace gn
