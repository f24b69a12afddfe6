// The town table of the user's database, and latitudes written and read as degrees,
// minutes and hemisphere ("48° 51' N").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.hpp"

namespace gn {

struct TownList {
  std::vector<std::string> town;    // column 1, in table order
  std::vector<rt::Value> latitude;  // column 4 as stored (may be [])
  std::vector<rt::Value> altitude;  // column 5 as stored (may be [])
};
// Every town of the database file. Empty after an error box when the file is missing,
// unreadable or holds no town table; empty without a message when the table has no rows.
TownList loadtowndb();

struct Town {
  std::string town;
  double latitude = 0;  // 0 where the stored cell is empty
  double altitude = 0;
};
// The town named exactly `stown` (case counts); nullopt after an error box when it is
// not in the table, lies at a latitude or an altitude no site can take (config/siterange) or
// the database cannot be read.
std::optional<Town> loadtowndb(const std::string& stown);

// "D° M' H": whole degrees, minutes rounded (halves away from zero), capped at 90° 0';
// N for 0 and above. Empty for no value.
std::string convertl2dmh(std::optional<double> a);

// Reads exactly two whole numbers (degrees and minutes) from a latitude text; the letter
// "s" anywhere makes it south. Limited to a site's latitudes (-90..90); nullopt when the text
// cannot be read.
std::optional<double> convertdmh2l(const std::string& st);

}  // namespace gn
