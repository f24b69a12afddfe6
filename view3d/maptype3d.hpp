// What the sun maps of a window show: sunny hours or energy, as totals or as means per day.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Recolours the map objects of the window's 3D axes (a 3D window, or a main window whose 3D
// patches name their plan patch in handleParent) with hours (type 1) or energy (any other
// type), divided by the period's number of days when imean is set; the objects' cdata keeps
// the totals. Stores the choice, the colour bar's title and automatic limits; a 3D window
// showing a map gets its colour bar rebuilt. Nothing outside sun maps ("stereography") or
// without map objects.
void changemaptype(hg::Handle hfig, double type, double imean);

}  // namespace gn
