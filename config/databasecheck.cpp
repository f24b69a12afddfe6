/*
 * Tests the records of a database by shape and type, and returns the first problem found as words
 * for a message, or an empty string when there is none. The check of the whole database makes sure
 * both records exist before handing each to its own check.
 */
#include "config/databasecheck.hpp"

#include "platform/runtime/format.hpp"

namespace gn {

namespace {

constexpr std::size_t kName = 0, kLatitude = 3, kAltitude = 4;

bool number_or_empty(const rt::Value& v) {
  return v.isempty() || (v.is_numeric() && !v.is_complex() && v.is_scalar());
}

}  // namespace

std::string townsproblem(const rt::Value& towns) {
  // Tested before the column count, so a list without rows passes whatever its width.
  if ((towns.is_cell() || towns.is_double()) && towns.rows() == 0) return {};
  if (!towns.is_cell() || towns.ndims() != 2 || towns.cols() != kTownColumns)
    return "its towns are no table of 8 columns";
  const std::size_t n = towns.rows();
  for (std::size_t r = 0; r < n; ++r) {
    // Cells are indexed column by column: in a table of 3 rows, the latitude of the second town (r
    // = 1) is at 1 + 3 * 3 = 10.
    const rt::Value& name = towns.cell_at(r + kName * n);
    const double row = static_cast<double>(r + 1);
    if (!name.is_char()) return rt::sprintf("the name of its town %i is no text", {row});
    for (const auto& [column, what] : {std::pair{kLatitude, "latitude"}, {kAltitude, "altitude"}})
      if (!number_or_empty(towns.cell_at(r + column * n)))
        return rt::sprintf("the %s of its town %i (%s) is no number", {what, row, name.str()});
  }
  return {};
}

std::string colormapsproblem(const rt::Value& maps) {
  if (!maps.is_struct() || maps.numel() != 1) return "its color maps are no single record";
  return {};
}

std::string databaseproblem(const rt::Value& db) {
  if (!db.is_struct() || !db.has_field("ColorMaps")) return "it holds no color maps";
  if (!db.has_field("Towns")) return "it holds no towns";
  if (std::string why = colormapsproblem(db.field("ColorMaps")); !why.empty()) return why;
  return townsproblem(db.field("Towns"));
}

}  // namespace gn
