// Computed results that no longer match their settings are forgotten: the maps of the
// measuring meshes and solar panels, the values at points; and the site altitude, which the
// sun maps depend on.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Every map of the main window's meshes and solar panels emptied; meshes show as outlines,
// solar panels in their own colour.
void resetmaps(hg::Handle hfig);
// Every value point of the window keeps its place but loses its values and its label text.
void resetvalues(hg::Handle hfig);
// Asks the ground altitude: the first number typed, rounded to whole metres, that a site can
// take (config/siterange); a sun-chart window forgets its values and maps. Cancel changes nothing;
// so does an answer that is no number or lies beyond the range, after an error box naming it.
void setaltitude(hg::Handle hfig);
void setaltitude();  // the current figure

}  // namespace gn
