/*
 * Builds the table of the program's paths and formats its version number. GNOMARA gives the root
 * of the installation, and user_config_root() picks the root of the per-user folder from other
 * variables. getconfigdir() derives both configuration folders, getpath() joins them with fixed
 * names, and the forms that take a key pick one entry from a newly built table.
 */
#include "config/paths.hpp"

#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "platform/runtime/sys.hpp"

namespace gn {

namespace {

constexpr double kVersion = 2601;
constexpr double kDevelopmentVersion = 99999;

// The per-user folder of every version: $APPDATA/Gnomara2 when APPDATA is set, else the
// desktop's configuration folder.
std::string user_config_root() {
  const std::string appdata = getenvm("APPDATA");
  if (!appdata.empty()) return appdata;
  const std::string xdg = getenvm("XDG_CONFIG_HOME");
  if (!xdg.empty()) return xdg;
  const std::string home = getenvm("HOME");
  return home.empty() ? std::string() : rt::fullfile(home, ".config");
}

}  // namespace

std::string getenvm(const std::string& nom) {
  return rt::sys::getenv(nom);
}

VersionInfo getversion() {
  return {kVersion, "12/10/2009"};
}

std::string stversion(double n) {
  // Rounding first keeps the parts whole: 2600.5 becomes 2601, which splits into 2, 6 and 1 and
  // shows as "2.6-01".
  n = rt::round(n);
  const double major = rt::fix(n / 1000);
  const double minor = rt::fix((n - 1000 * major) / 100);
  const double patch = n - 1000 * major - 100 * minor;
  return rt::sprintf("%i.%i-%02i", {major, minor, patch});
}

int specialkeys() {
  const auto v = rt::sys::getenv_opt("GNOMARA_SPECIAL_KEYS");
  // The text is compared, not read as a number: only an empty value and exactly "0" switch the
  // keys off, while "00" switches them on.
  return v && !v->empty() && *v != "0" ? 1 : 0;
}

ConfigDirs getconfigdir() {
  const std::string base = getenvm("GNOMARA");
  ConfigDirs d;
  d.repera = rt::fullfile(base, "config");
  if (getversion().version_number == kDevelopmentVersion)
    d.reperu = d.repera;
  else
    d.reperu = rt::fullfile(user_config_root(), "Gnomara2");
  return d;
}

rt::Value getpath() {
  const std::string base = getenvm("GNOMARA");
  if (base.empty()) return rt::Value();
  const ConfigDirs dirs = getconfigdir();
  if (dirs.reperu.empty() || dirs.repera.empty()) return rt::Value();
  const double n = getversion().version_number;
  rt::Value g = rt::Value::structure();
  g.set_field("BaseDir", rt::Value(base));
  g.set_field("ExecDir", rt::Value(rt::fullfile(base, "exec")));
  g.set_field("IconDir", rt::Value(rt::fullfile(base, "icons")));
  g.set_field("ImageDir", rt::Value(rt::fullfile(base, "images")));
  g.set_field("ImageSRTMDir", rt::Value(rt::fullfile(base, "images", "srtm")));
  g.set_field("HelpDir", rt::Value(rt::fullfile(base, "help")));
  g.set_field("ConfigDir", rt::Value(dirs.reperu));
  g.set_field("AllConfigDir", rt::Value(dirs.repera));
  g.set_field("IconFile", rt::Value(rt::fullfile(base, "icons", "IconLibrary.mat")));
  // The number in the name keeps the per-user files of different versions apart, as in
  // "gnomara.2601.config". The all-users files below carry no number.
  g.set_field("ConfigFile",
              rt::Value(rt::fullfile(dirs.reperu, rt::sprintf("gnomara.%i.config", {n}))));
  g.set_field("DBFile", rt::Value(rt::fullfile(dirs.reperu, rt::sprintf("gnomara.%i.db", {n}))));
  g.set_field("AllConfigFile", rt::Value(rt::fullfile(dirs.repera, "gnomara.config")));
  g.set_field("AllDBFile", rt::Value(rt::fullfile(dirs.repera, "gnomara.db")));
  return g;
}

rt::Value getpath(std::string_view key) {
  const rt::Value g = getpath();
  if (!g.is_struct() || !g.has_field(key)) return rt::Value();
  return g.field(key);
}

std::string getpathtext(std::string_view key) {
  const rt::Value v = getpath(key);
  // [] is a double, so an unknown key or a missing table gives the empty text.
  return v.is_char() ? v.str() : std::string();
}

}  // namespace gn
