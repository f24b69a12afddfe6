/*
 * Brings the settings and the database of an older version into the files of the running one.
 * updateconfiggnomara drives a whole run: last_file finds the predecessor, and updatefileconfig or
 * updatefiledb loads it, works out its version V, applies the steps numbered above V and saves the
 * result under the running version's number. Saving comes after the loading, checks and steps, so
 * a failure in those leaves the running version's file as it was. Exceptions in either import end
 * in a console line and status 1.
 */
#include "config/upgrade.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "config/databasecheck.hpp"
#include "config/defaults.hpp"
#include "config/dialoghooks.hpp"
#include "config/filesearch.hpp"
#include "config/load1.hpp"
#include "config/lockedsave.hpp"
#include "config/paths.hpp"
#include "config/texthelpers.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/num.hpp"

namespace gn {

namespace {

// Steps have to stand in rising order, because V is raised to each step as it is applied. A file
// of version 2501 skips step 2501 and takes 2502.
constexpr double kConfigSteps[] = {2502};
constexpr double kDatabaseSteps[] = {2501, 2502};

void console(std::string_view fmt, const std::vector<rt::Value>& args = {}) {
  rt::fprintf(stdout, fmt, args);
  std::fflush(stdout);
}

double version_of(const rt::Value& v) {
  // An array, a text or a complex number would make the comparisons with the step numbers
  // meaningless. The importers catch this error and report a failed import.
  if (!v.is_numeric() || !v.is_scalar() || v.is_complex())
    throw rt::RuntimeError("The stored version is not a number.");
  return v.scalar();
}

std::string running_file(std::string_view key) {
  const std::string f = getpathtext(key);
  // Stops the import before anything is saved under an empty path.
  if (f.empty()) throw rt::RuntimeError("GNOMARA is not set.");
  return f;
}

// The newest file "gnomara.<m>.<ext>" with 0 < m < the running version, directly in the
// per-user folder.
std::string last_file(const std::string& ext) {
  const double n = getversion().version_number;
  const std::string dir = getpathtext("ConfigDir");
  if (dir.empty()) return {};
  std::error_code ec;
  // Version 2503 takes the file without a number in its name as its predecessor.
  if (n == 2503) {
    const std::string f = rt::fullfile(dir, "gnomara" + ext);
    return std::filesystem::is_regular_file(f, ec) ? f : std::string();
  }
  Dir2Options o;
  o.folders = {dir};
  o.ext = {ext};
  o.names = {"gnomara*"};
  o.issilent = true;
  // Keeps the search out of subfolders.
  o.isrec = false;
  double best = 0;
  for (const std::string& path : dir2(o).listF) {
    // "gnomara.2502" leaves "2502". A name without the prefix and point, such as plain "gnomara",
    // stays whole, is no number and is skipped.
    const std::string rest = rt::strrep(rt::fileparts(path).name, "gnomara.", "");
    const Str2Num1 read = str2num1(rest);
    if (read.v.empty()) continue;
    const double m = rt::round(read.v[0]);
    // Starting from 0 leaves out zero and negative numbers. With 2501, 2502 and 2601 in the folder
    // and 2601 running, 2502 is chosen.
    if (m > best && m < n) best = m;
  }
  if (best == 0) return {};
  const std::string f = rt::fullfile(dir, rt::sprintf("gnomara.%i", {best}) + ext);
  // The path was rebuilt from the number, so it is returned only if a file is really spelt that
  // way.
  return std::filesystem::is_regular_file(f, ec) ? f : std::string();
}

// The town record of versions before 2502 as the town table, rows ordered by date.
rt::Value UpdateTowns2502(const rt::Value& Towns) {
  // A value without the old layout, such as a town table already in the new one, passes through
  // unchanged.
  if (!Towns.is_struct() || !Towns.has_field("name")) return Towns;
  static const char* kContinents[] = {"Africa",        "Asia",    "Europe",
                                      "North-America", "Oceania", "South-America"};
  const rt::Value& names = Towns.field("name");
  const std::vector<double> latitude = Towns.field_or("latitude", rt::Value()).to_doubles();
  const std::vector<double> continent = Towns.field_or("continent", rt::Value()).to_doubles();
  const std::vector<double> date = Towns.field_or("date", rt::Value()).to_doubles();
  if (!names.is_cell()) throw rt::RuntimeError("The old town names are not a list.");
  const std::size_t k = names.numel();
  // A missing field reads as an empty list and fails here unless there are no towns. Surplus
  // entries are ignored.
  if (latitude.size() < k || continent.size() < k || date.size() < k)
    throw rt::RuntimeError("Index exceeds matrix dimensions.");
  rt::Value table = rt::Value::cell(k, 8);
  for (std::size_t i = 0; i < k; ++i) {
    const double c = continent[i];
    // Guards the index into kContinents, where 3 becomes index 2, "Europe". Written as a negated
    // condition so that NaN is refused too.
    if (!(c >= 1 && c <= 6 && c == std::floor(c)))
      throw rt::RuntimeError("Index exceeds matrix dimensions.");
    if (!names.cell_at(i).is_char()) throw rt::RuntimeError("A town name is not a text.");
    table.set_cell(i, names.cell_at(i));
    // The continent is stored as a cell within the cell, unlike the plain name and latitude.
    // Columns not set here stay empty, the altitude among them.
    table.set_cell(i + k, rt::Value::cell_row({rt::Value(kContinents[static_cast<int>(c) - 1])}));
    table.set_cell(i + 3 * k, rt::Value(latitude[i]));
  }
  // order[i] is the old row that moves to row i: the dates 30, 10, 20 give 1, 2, 0. Whole rows are
  // then copied, so a town keeps its own values.
  const std::vector<std::size_t> order = rt::sort_index(
      std::vector<double>(date.begin(), date.begin() + static_cast<std::ptrdiff_t>(k)));
  rt::Value sorted = rt::Value::cell(k, 8);
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t c = 0; c < 8; ++c) sorted.set_cell(i + c * k, table.cell_at(order[i] + c * k));
  return sorted;
}

}  // namespace

std::string lastconfigfile() {
  return last_file(".config");
}
std::string lastdbfile() {
  return last_file(".db");
}

int updatefileconfig(const std::string& ConfigFile0) {
  const double n = getversion().version_number;
  try {
    const rt::Value file = load1(ConfigFile0);
    // Returns without the console line that errors thrown further down produce.
    if (!file.is_struct() || !file.has_field("param")) return 1;
    rt::Value param = file.field("param");
    if (!param.is_struct() || param.numel() != 1)
      throw rt::RuntimeError("The configuration record is not a record.");
    // A file that stores no version counts as 0, so every step applies to it.
    double V = 0;
    // The version may stand beside the record or inside it, and the one beside it wins.
    if (file.has_field("Version")) {
      V = version_of(file.field("Version"));
    } else if (param.has_field("Version")) {
      V = version_of(param.field("Version"));
      param.remove_field("Version");
    }
    if (V == n) return 0;
    for (double step : kConfigSteps) {
      if (!(V < step)) continue;
      // Still needed when the file had a version of its own, because the one inside the record was
      // not looked at then.
      if (param.has_field("Version")) param.remove_field("Version");
      if (param.has_field("FirstRun")) param.remove_field("FirstRun");
      param.set_field("Video",
                      rt::Value::cell_row({rt::Value("None"), rt::Value(5.0), rt::Value(100.0)}));
      V = step;
    }
    // Names the last step reached and not the running version, so a 2501 file is reported as
    // 2.5-02.
    const std::string reached = stversion(V);
    savelocked(running_file("ConfigFile"), [&] {
      return rt::matfile::Variables{{"Version", rt::Value(n)}, {"param", param}};
    });
    console("Configuration imported from version %s.\n", {reached});
    return 0;
  } catch (const std::exception&) {
    console("Unable to update from configuration file %s.\n", {ConfigFile0});
    return 1;
  }
}

int updatefiledb(const std::string& DBFile0) {
  bool written = false;
  return updatefiledb(DBFile0, written);
}

int updatefiledb(const std::string& DBFile0, bool& written, std::string* refused) {
  // Both outputs are reset first, so they hold nothing from an earlier call whichever way this one
  // returns.
  written = false;
  if (refused != nullptr) refused->clear();
  const double n = getversion().version_number;
  // What the readers of the running version's file would refuse is not written over it.
  const auto readable = [&](const rt::Value& db) {
    const std::string why = databaseproblem(db);
    // Set even when the import then counts as done, as for a file of the running version that
    // lacks a record.
    if (refused != nullptr) *refused = why;
    return why.empty();
  };
  const auto failed = [&] {
    console("Unable to update from database %s.\n", {DBFile0});
    return 1;
  };
  try {
    const rt::Value file = load1(DBFile0);
    if (!file.is_struct()) return 1;
    double V = file.has_field("Version") ? version_of(file.field("Version")) : 0;
    if (V == n) {
      // A file that lacks either record writes nothing, yet counts as imported.
      const bool whole = file.has_field("ColorMaps") && file.has_field("Towns");
      // Has to come before the save, which reads both records without asking whether they exist.
      if (!readable(file)) return whole ? failed() : 0;
      savelocked(running_file("DBFile"), [&] {
        return rt::matfile::Variables{{"ColorMaps", file.field("ColorMaps")},
                                      {"Towns", file.field("Towns")},
                                      {"Version", rt::Value(n)}};
      });
      written = true;
      return 0;
    }
    const DatabaseDefaults defaults = param_databaseparameters();
    // An older file that lacks a record gets the default one, where a file of the running version
    // would write nothing.
    rt::Value ColorMaps = file.field_or("ColorMaps", defaults.ColorMaps);
    rt::Value Towns = file.field_or("Towns", defaults.Towns);
    for (double step : kDatabaseSteps) {
      if (!(V < step)) continue;
      if (step == 2501) {
        console("Adding RedOrange colormap ...\n");
        // The new map is set as a field, so the maps must be a sound record first. An existing
        // RedOrange is replaced.
        if (!colormapsproblem(ColorMaps).empty())
          throw rt::RuntimeError("The colour maps are not a record.");
        ColorMaps.set_field("RedOrange",
                            rt::Value::matrix(3, 2, {128.0 / 255, 0, 0, 1, 192.0 / 255, 0}));
      } else if (step == 2502) {
        console("Updating town database ...\n");
        Towns = UpdateTowns2502(Towns);
      }
      V = step;
    }
    rt::Value upgraded = rt::Value::structure();
    upgraded.set_field("ColorMaps", ColorMaps);
    upgraded.set_field("Towns", Towns);
    // Checked after the steps, because it is the upgraded form that the program will read.
    if (!readable(upgraded)) return failed();
    const std::string reached = stversion(V);
    savelocked(running_file("DBFile"), [&] {
      return rt::matfile::Variables{
          {"ColorMaps", ColorMaps}, {"Towns", Towns}, {"Version", rt::Value(n)}};
    });
    // Reached only when the save did not throw.
    written = true;
    console("Database imported from version %s.\n", {reached});
    return 0;
  } catch (const std::exception&) {
    return failed();
  }
}

int updateconfiggnomara(bool import_config, bool import_db) {
  if (getenvm("GNOMARA").empty()) return 999;
  const std::string version = stversion(getversion().version_number);
  bool failed = false;
  if (import_config) {
    const std::string ConfigFile0 = lastconfigfile();
    // Finding no older file is no failure, so a run with nothing to import still reports success.
    if (!ConfigFile0.empty() && updatefileconfig(ConfigFile0) != 0) {
      failed = true;
      show_infodialog(
          rt::sprintf("Unable to update your GNOMARA configuration file (%s) to version %s.",
                      {getpathtext("ConfigFile"), version}));
    }
  }
  if (import_db) {
    const std::string DBFile0 = lastdbfile();
    if (!DBFile0.empty() && updatefiledb(DBFile0) != 0) {
      failed = true;
      show_infodialog(rt::sprintf("Unable to update your GNOMARA database file (%s) to version %s.",
                                  {getpathtext("DBFile"), version}));
    }
  }
  if (!failed)
    show_infodialog(
        rt::sprintf("Your configuration files were correctly updated to version %s.", {version}));
  // A failed import also ends in 0; the user learns of it from the box.
  return 0;
}

}  // namespace gn
