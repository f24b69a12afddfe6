/*
 * Reads the town table from the user's database file and converts latitudes to and from text. Both
 * forms of loadtowndb go through read_towns, which finds, loads and checks the file and shows the
 * error box, so a caller only has to tell nullopt from a table. Cells are addressed with one
 * zero-based index that runs down the columns: row r of the fourth column of a table of n rows is
 * r + 3 * n.
 */
#include "config/towndb.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "config/databasecheck.hpp"
#include "config/dialoghooks.hpp"
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "config/siterange.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"

namespace gn {

namespace {

// The town table of the database file, checked for its shape; an error box and nullopt
// when it cannot be had. A table without rows gives an empty value without a message.
std::optional<rt::Value> read_towns(std::string& file) {
  // Set before the first check, so that the caller can name the path in its own messages too.
  file = getpathtext("DBFile");
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
    show_errordialog(rt::sprintf("Gnomara database (%s) not found ... Aborting.", {file}));
    return std::nullopt;
  }
  const rt::Value db = load1(file);
  if (!db.is_struct()) {
    show_errordialog(rt::sprintf("Unable to load Gnomara database (%s) ... Aborting.", {file}));
    return std::nullopt;
  }
  const bool sound = db.has_field("Towns") && townsproblem(db.field("Towns")).empty();
  if (!sound) {
    show_errordialog(
        rt::sprintf("Unable to load towns in Gnomara database (%s) ... Aborting.", {file}));
    return std::nullopt;
  }
  const rt::Value& towns = db.field("Towns");
  // A stored [] has no town columns, so an empty table of the right width takes its place.
  return towns.rows() == 0 ? rt::Value::cell(0, kTownColumns) : towns;
}

}  // namespace

TownList loadtowndb() {
  std::string file;
  const std::optional<rt::Value> towns = read_towns(file);
  TownList list;
  if (!towns) return list;
  const std::size_t n = towns->rows();
  for (std::size_t r = 0; r < n; ++r) {
    list.town.push_back(towns->cell_at(r).str());
    // With 24 towns the latitude of row 5 is cell 5 + 72 = 77. The cell is passed on without a
    // range check, and an empty one stays empty.
    list.latitude.push_back(towns->cell_at(r + 3 * n));
    list.altitude.push_back(towns->cell_at(r + 4 * n));
  }
  return list;
}

std::optional<Town> loadtowndb(const std::string& stown) {
  std::string file;
  const std::optional<rt::Value> towns = read_towns(file);
  if (!towns || towns->rows() == 0) return std::nullopt;
  const std::size_t n = towns->rows();
  for (std::size_t r = 0; r < n; ++r) {
    // The first row wins when a name is stored twice.
    if (towns->cell_at(r).str() != stown) continue;
    const rt::Value& lat = towns->cell_at(r + 3 * n);
    const rt::Value& alt = towns->cell_at(r + 4 * n);
    const double latitude = lat.isempty() ? 0 : lat.scalar();
    const double altitude = alt.isempty() ? 0 : alt.scalar();
    // A table written elsewhere, or by an editor that took any number, may hold what no site
    // can take; the site keeps its own then.
    if (!insiterange(latitude, kSiteLatitude)) {
      show_errordialog(
          rt::sprintf("Town %s in Gnomara database (%s) lies at latitude %g°, outside %g° to %g° "
                      "... Aborting.",
                      {stown, file, latitude, kSiteLatitude.lo, kSiteLatitude.hi}));
      return std::nullopt;
    }
    if (!insiterange(altitude, kSiteAltitude)) {
      show_errordialog(
          rt::sprintf("Town %s in Gnomara database (%s) lies at %g m, outside %g to %g m ... "
                      "Aborting.",
                      {stown, file, altitude, kSiteAltitude.lo, kSiteAltitude.hi}));
      return std::nullopt;
    }
    return Town{stown, latitude, altitude};
  }
  show_errordialog(
      rt::sprintf("Town %s not in Gnomara database (%s) ... Aborting.", {stown, file}));
  return std::nullopt;
}

std::string convertl2dmh(std::optional<double> a) {
  if (!a) return {};
  const char* hemisphere = *a < 0 ? "S" : "N";
  const double v = std::fabs(*a);
  double degrees = std::floor(v);
  double minutes = rt::round((v - degrees) * 60);
  // 45.9999 gives 45 and 59.994, which rounds to 60 and is carried to 46° 0'.
  if (minutes == 60) {
    degrees += 1;
    minutes = 0;
  }
  // Has to follow the carry: 89.999 reaches 90 only there. 100.5 loses its 30 minutes here.
  if (degrees >= 90) {
    degrees = 90;
    minutes = 0;
  }
  return rt::sprintf("%i° %i' %s", {degrees, minutes, hemisphere});
}

std::optional<double> convertdmh2l(const std::string& st) {
  if (st.empty()) return std::nullopt;
  std::string t = rt::lower(st);
  // The letter alone decides the sign, and it has to be looked for before the letters are blanked
  // below.
  const double sign = t.find('s') != std::string::npos ? -1 : 1;
  t = rt::strrep(t, "°", " ");
  std::replace_if(
      t.begin(), t.end(), [](char c) { return c == 'n' || c == 's' || c == '\''; }, ' ');
  // The "%i" scan: whole decimal numbers with an optional sign, separated by white space.
  std::vector<double> numbers;
  std::size_t pos = 0;
  for (;;) {
    while (pos < t.size() && std::isspace(static_cast<unsigned char>(t[pos]))) ++pos;
    std::size_t p = pos;
    double s = 1;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) s = t[p++] == '-' ? -1 : 1;
    // Whatever is no number ends the scan without an error: "45°30'W" still gives 45 and 30, while
    // "32.75S" stops at the point with one number and is refused.
    if (p >= t.size() || !std::isdigit(static_cast<unsigned char>(t[p]))) break;
    double v = 0;
    while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p])))
      v = v * 10 + (t[p++] - '0');
    numbers.push_back(s * v);
    pos = p;
  }
  if (numbers.size() != 2) return std::nullopt;
  // A minus sign in the text is dropped, so "-45°30'" gives 45.5. Minutes may exceed 59: "10 75"
  // is 10 + 75 / 60 = 11.25.
  const double a = sign * (std::fabs(numbers[0]) + std::fabs(numbers[1]) / 60);
  return std::clamp(a, kSiteLatitude.lo, kSiteLatitude.hi);
}

}  // namespace gn
