// The start-up check of the per-user configuration, and the creation of its files.
#include "config/startupcheck.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "config/databasecheck.hpp"
#include "config/defaults.hpp"
#include "config/dialoghooks.hpp"
#include "config/existence.hpp"
#include "config/load1.hpp"
#include "config/lockedsave.hpp"
#include "config/paths.hpp"
#include "config/upgrade.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matfile.hpp"

namespace gn {

namespace {

namespace fs = std::filesystem;

// Flushed at once, so that a progress line is not left in the buffer while a message box waits for
// the user.
void console(std::string_view fmt, const std::vector<rt::Value>& args) {
  rt::fprintf(stdout, fmt, args);
  std::fflush(stdout);
}

// The kind is tested before scalar() is called, so a version stored as text, as an array or as a
// complex number is a mismatch like any other. The comparison is exact.
bool same_version(const rt::Value& v, double iver) {
  return v.is_numeric() && v.is_scalar() && !v.is_complex() && v.scalar() == iver;
}

// 0 for a usable file, otherwise the code shown in the question: 11 nothing loaded or no
// structure, 12 no param, 13 no version in either place, 14 another version. A Version beside
// param wins over one inside it, so the older layout is consulted only when the outer field is
// absent.
int CheckFileConfig(const std::string& ConfigFile, double iver) {
  const rt::Value f = load1(ConfigFile);
  if (f.isempty() || !f.is_struct()) return 11;
  if (!f.has_field("param")) return 12;
  const rt::Value& param = f.field("param");
  rt::Value version;
  if (f.has_field("Version"))
    version = f.field("Version");
  else if (param.is_struct() && param.has_field("Version"))
    version = param.field("Version");
  else
    return 13;
  return same_version(version, iver) ? 0 : 14;
}

// 25, with `why`, for a database of this version whose records its readers refuse.
int CheckFileDB(const std::string& DBFile, double iver, std::string& why) {
  // The records are examined last, once the version is known to match, so `why` is filled only for
  // code 25 and stays as it was for 21, 23 and 24.
  const rt::Value f = load1(DBFile);
  if (f.isempty() || !f.is_struct()) return 21;
  if (!f.has_field("Version")) return 23;
  if (!same_version(f.field("Version"), iver)) return 24;
  why = databaseproblem(f);
  return why.empty() ? 0 : 25;
}

// Every answer but "yes", in whatever case, counts as a refusal, an empty one included, so a file
// is replaced only on an explicit agreement.
bool agrees(const std::string& question, const std::string& title) {
  return rt::lower(ask_questiondialog(question, title, {"Yes", "Cancel"}, "Yes")) == "yes";
}

bool has(const std::vector<int>& action, int part) {
  return std::find(action.begin(), action.end(), part) != action.end();
}

// The user's name for the console line: USER on this system, USERNAME where that is set.
std::string user_name() {
  const std::string user = getenvm("USER");
  return user.empty() ? getenvm("USERNAME") : user;
}

}  // namespace

int makedir(const std::string& parent) {
  if (parent.empty()) return 1;
  if (is_folder(parent)) return 0;
  // The error_code form reports a failure without throwing. The folder is then tested again, so
  // that 0 is returned only when it really is there.
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec || !is_folder(parent)) {
    rt::fprintf(stderr, "Cannot make the folder %s: %s\n",
                {parent, ec ? ec.message() : "not a folder"});
    return 1;
  }
  return 0;
}

int makedir(const std::string& parent, const std::string& enfant) {
  // One plain name, so that the new folder stays inside `parent`.
  const fs::path name(enfant);
  // A name such as "../out" is caught by its parent path and "/tmp/x" by being absolute; "." and
  // ".." have no parent path, so they need tests of their own.
  if (enfant.empty() || name.has_parent_path() || name.is_absolute() || enfant == "." ||
      enfant == "..")
    return 1;
  return makedir((fs::path(parent) / name).string());
}

int createconfiggnomara(const std::vector<int>& action) {
  // Comes before any path is asked for or file written, so that nothing is created without an
  // installation.
  if (getenvm("GNOMARA").empty()) return 999;
  const double Version = getversion().version_number;
  const std::string ConfigDir = getpathtext("ConfigDir");
  // A folder that already exists is passed over without a console line. It has to be made before
  // the files, which are written into it.
  if (has(action, 1) && !is_folder(ConfigDir)) {
    if (makedir(ConfigDir) != 0) {
      show_errordialog(
          rt::sprintf("Unable to create configuration folder %s ... Aborting.", {ConfigDir}));
      return 1;
    }
    console("Configuration folder (%s) created.\n", {ConfigDir});
  }
  const rt::Value param = param_configparameters();
  const DatabaseDefaults db = param_databaseparameters();
  if (has(action, 2)) {
    const std::string ConfigFile = getpathtext("ConfigFile");
    try {
      // A failed save arrives as an exception, which becomes the error box and status 1 here.
      // Parts made earlier in the same call stay on disk.
      savelocked(ConfigFile, [&] {
        return rt::matfile::Variables{{"Version", rt::Value(Version)}, {"param", param}};
      });
    } catch (const std::exception&) {
      show_errordialog(rt::sprintf("Failed to create your configuration file (%s).", {ConfigFile}));
      return 1;
    }
    console("Configuration file (%s) created.\n", {ConfigFile});
  }
  if (has(action, 3)) {
    const std::string DBFile = getpathtext("DBFile");
    try {
      savelocked(DBFile, [&] {
        return rt::matfile::Variables{
            {"ColorMaps", db.ColorMaps}, {"Towns", db.Towns}, {"Version", rt::Value(Version)}};
      });
    } catch (const std::exception&) {
      show_errordialog(rt::sprintf("Failed to create your database file (%s).", {DBFile}));
      return 1;
    }
    console("Database (%s) created.\n", {DBFile});
  }
  return 0;
}

int checkgnomara() {
  const double n = getversion().version_number;
  if (getenvm("GNOMARA").empty()) return 999;

  // Without the folder neither file can exist, so all three parts are made from the defaults and
  // no import is tried. A failure has already shown its own box, so its status is passed on
  // silently.
  if (!is_folder(getpathtext("ConfigDir"))) {
    const int status = createconfiggnomara({1, 2, 3});
    if (status == 0)
      show_infodialog(rt::sprintf("Your configuration files were correctly created (version %s).",
                                  {stversion(n)}));
    return status;
  }

  const std::string ConfigFile = getpathtext("ConfigFile");
  const std::string DBFile = getpathtext("DBFile");
  // Both answers are taken before anything is created: afterwards both files exist, and the import
  // could no longer be told which of them was new.
  const bool config_missing = !is_file(ConfigFile);
  const bool db_missing = !is_file(DBFile);
  if (config_missing || db_missing) {
    std::vector<int> parts;
    if (config_missing) parts.push_back(2);
    if (db_missing) parts.push_back(3);
    if (createconfiggnomara(parts) != 0) return 1;
    // Only what was missing is imported: a file of this version that survived keeps what
    // the user made of it.
    return updateconfiggnomara(config_missing, db_missing);
  }

  // The configuration is settled before the database is looked at, so refusing here leaves the
  // database unexamined. A replaced configuration gets the defaults; no import follows.
  if (const int code = CheckFileConfig(ConfigFile, n); code != 0) {
    if (!agrees(rt::sprintf("Configuration file corrupted (error code %i). Load default "
                            "configuration parameters?",
                            {static_cast<double>(code)}),
                "Configuration corrupted"))
      return 1;
    if (const int status = createconfiggnomara({2}); status != 0) return status;
  }
  if (std::string why; const int code = CheckFileDB(DBFile, n, why)) {
    // Only code 25 brings a reason, which then reads "error code 25: it holds no towns"; the other
    // codes stand alone in the brackets.
    const std::string reason = why.empty() ? std::string() : ": " + why;
    if (!agrees(rt::sprintf("Database corrupted (error code %i%s). Load default database?",
                            {static_cast<double>(code), reason}),
                "Database corrupted"))
      return 1;
    if (const int status = createconfiggnomara({3}); status != 0) return status;
  }
  console("GNOMARA configuration up-to-date for user %s.\n", {user_name()});
  return 0;
}

}  // namespace gn
