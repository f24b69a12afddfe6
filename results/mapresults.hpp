// The map results of a scene as a spreadsheet file: the site and the computation, one row per
// real object carrying a sun map, one row per mapped surface.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// The file of the window hfig (tag "Gnomara" or "Gnomara3D"): `word` names the map kind in
// the proposed file name, `lines` are the file's lines without their ends. nullopt for a
// window of another tag, a projection that gives no map kind, or no mapped surface.
struct MapResultsFile {
  std::string word;
  std::vector<std::string> lines;
};
std::optional<MapResultsFile> mapresultsfile(hg::Handle hfig);

// Asks for a file and writes mapresultsfile(hfig) to it; a write that fails shows an error
// box and keeps any old file.
void exportmapresults(hg::Handle hfig);

}  // namespace gn
