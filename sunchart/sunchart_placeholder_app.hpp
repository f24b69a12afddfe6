// The sun chart's drawing, sun-state derivation, sun paths and compass are not built yet.
// createaxes1d gives the main window a bare chart axes tagged "axesS" (the chart frame's
// limits, no ticks) so that the window can be laid out; the others do nothing yet.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

hg::Handle createaxes1d(hg::Handle hfig);
void generatets(hg::Handle hfig);
void updateanglessolaires(hg::Handle hfig);
void updatedateheure(hg::Handle hfig);
void updatesun(hg::Handle hfig);
void compassm(hg::Handle hfig, const std::string& action);

}  // namespace gn
