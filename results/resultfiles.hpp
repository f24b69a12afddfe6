// What the result exports share: the site and period lines of their headers, names made safe
// for a spreadsheet, the proposed file and the checked Latin-1 write.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// The site of a main window: Ville, Latitude, Altitude and NorthAngle.
struct ResultSite {
  std::string town;
  double latitude = 0, altitude = 0, northangle = 0;
};
ResultSite resultsite(hg::Handle hfig);

// The period lines of a sun result: `oneday` is OneDayPeriod; `first` and `last` are day
// numbers from the 21st of month `icut`, `centre` the day a period of several days centres
// on; hours are decimal.
struct ResultPeriod {
  double oneday = 0, first = 0, last = 0, centre = 0, icut = 6;
  double hour1 = 0, hour2 = 24;
  double gridstep = 1;  // hours per time step
};

// "Town:;..." (when there is a town), "Latitude:;...", "Altitude:;... m (AMSL)" and
// "North angle:;...°" (when not zero).
std::vector<std::string> sitelines(const ResultSite& s);
// The day or days, the starting and ending hours and the grid precision of a sun result.
std::vector<std::string> periodlines(const ResultPeriod& p);

// A name as a cell: one that would start a formula ("=", "+", "-", "@") is prefixed with "'",
// and one holding ";", a double quote or a line break is quoted, its quotes doubled. Every
// text field of a result file goes through here.
std::string csvname(std::string_view name);

// The file proposed for a result: "<model>_<what>.csv" in the model's folder, "untitled" in
// the window's Directory for a model never saved; both parts made plain file names.
std::filesystem::path resultfile(hg::Handle hfig, const std::string& what);

// The save dialog on `proposed` (filter "*.csv", title "Save numerical results"); a chosen
// name whose extension is not ".csv" in any case gets ".csv". nullopt when cancelled.
std::optional<std::filesystem::path> chooseresultfile(const std::filesystem::path& proposed);

// `lines` (UTF-8) written to `file` in Latin-1, each ended by CR LF, through a checked
// atomic write. On failure the error box "Unable to open file <file>." is shown, any old
// file is kept, and false returned.
bool writeresultfile(const std::filesystem::path& file, const std::vector<std::string>& lines);

}  // namespace gn
