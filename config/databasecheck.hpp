// What the program reads from the user's database file, checked in one place. Every reader of
// the file (the town list and lookups, the town editor, the colour-map library) checks the
// record it reads here, and the database import and the start-up check take a file only when
// each of its records passes: a file one of them accepts is one every reader can read.
#pragma once

#include <string>

#include "platform/runtime/value.hpp"

namespace gn {

// The columns of the town table: name (text), tags, -, latitude and altitude (each a single
// real number, or empty for none), -, -, -.
inline constexpr std::size_t kTownColumns = 8;

// Why `towns` is no town table the program reads ("" when it is one): a table of kTownColumns
// columns whose names are texts and whose latitudes and altitudes are single real numbers or
// empty. A table without rows (an empty list, or []) is one: it holds no town.
std::string townsproblem(const rt::Value& towns);

// Why `maps` is no colour-map library ("" when it is one): a single record, one field per map.
// Its entries are checked where the library is read: one that is no map is left out there
// (colormaps/colormaplibrary), the others read.
std::string colormapsproblem(const rt::Value& maps);

// Why the variables `db` of a database file are not what the program reads ("" when they are):
// they must hold `ColorMaps` and `Towns`, each as above.
std::string databaseproblem(const rt::Value& db);

}  // namespace gn
