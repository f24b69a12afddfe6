// The energy evolution of a map as a spreadsheet file: the site and the period, then the
// actual and the maximum power of the map at every time step of every day.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"
#include "results/resultfiles.hpp"

namespace gn {

// The lines of the file of the evolution record `propE` (fields x1, x2, y1, y2, icut, nbg1,
// nbg2, V, E) for the site `site`, OneDayPeriod `oneday` and time step `gridstep` (hours).
// Several days give two tables of days in blocks of at most 200 columns; one day gives one
// table of three columns.
std::vector<std::string> energyevolutionlines(const rt::Value& propE, const ResultSite& site,
                                              double oneday, double gridstep);

// Asks for a file and writes the evolution record of the map object hm (its plan patch) with
// the settings of the main window hfig. Nothing happens when the object is gone or has no
// record; a failed write shows an error box.
void exportenergyevolution(hg::Handle hm, hg::Handle hfig);

}  // namespace gn
