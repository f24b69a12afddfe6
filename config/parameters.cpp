/*
 * Loads the user's configuration record and adapts it to the running environment before handing it
 * out. getparameters() finds the file through getpathtext, loads it with load1 and passes its
 * param field to clean(), which expands %NAME% references and then replaces missing folders with
 * one from getwindowsuserfolders(). Nothing is cached: each call reads the file and the
 * environment again. textread1 stands apart from this path and turns a delimited text file into a
 * cell table.
 */
#include "config/parameters.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "config/dialoghooks.hpp"
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/readfile.hpp"
#include "platform/runtime/sys.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace gn {

namespace {

bool is_folder(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

// One "XDG_<KEY>_DIR=..." entry of the desktop's user-dirs file: "$HOME/..." or an absolute
// path between double quotes. Empty when absent or in another form.
std::string xdg_user_dir(const std::string& key, const std::string& home) {
  const std::string xdg = getenvm("XDG_CONFIG_HOME");
  const std::string dirs =
      rt::fullfile(xdg.empty() ? rt::fullfile(home, ".config") : xdg, "user-dirs.dirs");
  // The desktop's file holds a line for each of some ten folders; a file beyond 1 MiB is no
  // such file, and is not read.
  rt::sys::FileInput in(dirs, std::uint64_t(1) << 20);
  const std::string prefix = "XDG_" + key + "_DIR=";
  for (std::string line; std::getline(in, line);) {
    line = rt::strtrim(line);
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    std::string v = line.substr(prefix.size());
    // The first line with the key decides: in another form it ends the search, and later lines are
    // not tried.
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return {};
    v = v.substr(1, v.size() - 2);
    std::string unescaped;
    for (std::size_t i = 0; i < v.size(); ++i) {
      // A backslash is dropped and the character after it kept as it is; a single backslash at the
      // very end stays.
      if (v[i] == '\\' && i + 1 < v.size()) ++i;
      unescaped += v[i];
    }
    if (unescaped.compare(0, 5, "$HOME") == 0) {
      if (home.empty()) return {};
      return rt::fullfile(home, unescaped.substr(5));
    }
    return !unescaped.empty() && unescaped[0] == '/' ? unescaped : std::string();
  }
  return {};
}

// Works on its own copy of the record. Expansion must come before the folder check:
// "%HOME%/models" names a folder only once it is expanded.
rt::Value clean(rt::Value param) {
  const std::vector<std::string> fields = param.field_names();
  const EnvList evars = listofenvironmentvariables();
  if (!evars.empty())
    for (const std::string& f : fields) {
      const rt::Value& v = param.field(f);
      if (f.find("Path") != std::string::npos && v.is_string() && !v.isempty())
        param.set_field(f, rt::Value(expandvariable(v.str(), evars)));
    }
  const UserFolders u = getwindowsuserfolders();
  // Documents comes first, and the home folder is what remains when no pair of folders was found.
  const std::string fallback = !u.Rdoc.empty() ? u.Rdoc : !u.Rdesk.empty() ? u.Rdesk : u.Ruser;
  for (const std::string& f : fields) {
    if (f != "ApplicationPath" && f != "StlPath" && f != "ImagePath") continue;
    const rt::Value& v = param.field(f);
    // An empty or non-text value counts as a missing folder too, since is_folder("") is false.
    if (v.is_string() && is_folder(v.str())) continue;
    // Without a usable fallback the stored value stays, rather than giving way to another path
    // that does not exist.
    if (is_folder(fallback)) param.set_field(f, rt::Value(fallback));
  }
  return param;
}

}  // namespace

rt::Value getparameters() {
  const std::string file = getpathtext("ConfigFile");
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(file, ec)) {
    show_errordialog("Configuration file " + file + " not found ...");
    return rt::Value();
  }
  const rt::Value cfg = load1(file);
  // load1 gives [] on any failure, so an unreadable file and a sound one without param end in the
  // same error.
  if (!cfg.is_struct() || !cfg.has_field("param"))
    throw rt::RuntimeError("Reference to non-existent field 'param'.");
  const rt::Value& param = cfg.field("param");
  if (!param.is_struct() || param.numel() != 1)
    throw rt::RuntimeError("The configuration file " + file + " holds no configuration record.");
  return clean(param);
}

rt::Value getparameters(std::string_view parameter) {
  const rt::Value p = getparameters();
  if (!p.is_struct()) return rt::Value();
  return p.has_field(parameter) ? p.field(parameter) : rt::Value::empty_string();
}

EnvList listofenvironmentvariables() {
  EnvList rows;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    const std::size_t eq = entry.find('=');
    // A row with an empty name would turn every "%%" in a text into a reference, so such entries
    // are left out.
    if (eq == std::string::npos || eq == 0) continue;
    rows.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return rows;
}

std::string expandvariable(const std::string& st) {
  if (st.find('%') == std::string::npos) return st;
  return expandvariable(st, listofenvironmentvariables());
}

std::string expandvariable(const std::string& st, const EnvList& evars) {
  if (st.find('%') == std::string::npos) return st;
  std::string out = st;
  // Each row works on the result of the rows before it. With A = "%B%/a" followed by B = "b",
  // "%A%" becomes "b/a"; with B listed first it stays "%B%/a".
  for (const auto& [name, value] : evars) out = rt::strrep(out, "%" + name + "%", value);
  return out;
}

rt::Value textread1(const std::string& file, const std::string& delimiter) {
  // The table holds the file's text: a file larger than the memory still free is not read.
  rt::sys::FileInput in(file, rt::sys::memory_room().free);
  if (!in || delimiter.empty()) return rt::Value();
  std::vector<std::vector<std::string>> rows;
  std::size_t widest = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = rt::deblank(line);
    const std::size_t last = line.find_last_not_of(" \t\n\r\f\v");
    line.erase(last == std::string::npos ? 0 : last + 1);
    if (line.empty()) continue;
    // Every place where the delimiter starts counts, overlapping ones too ("==" in "===");
    // a piece runs from the end of one occurrence to the start of the next.
    const std::string framed = delimiter + line + delimiter;
    std::vector<std::size_t> starts;
    for (std::size_t at = framed.find(delimiter); at != std::string::npos;
         at = framed.find(delimiter, at + 1))
      starts.push_back(at);
    std::vector<std::string> pieces;
    // For "==" and the line "a===b", framed is "==a===b==" with starts 0, 3, 4 and 7. The pieces
    // are "a" (2 to 3) and "b" (6 to 7); between starts 3 and 4 the range would run from 5 back to
    // 4, so it is skipped.
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
      const std::size_t from = starts[i] + delimiter.size();
      if (starts[i + 1] > from) pieces.push_back(framed.substr(from, starts[i + 1] - from));
    }
    if (pieces.empty()) continue;
    widest = std::max(widest, pieces.size());
    rows.push_back(std::move(pieces));
  }
  if (rows.empty()) return rt::Value();
  rt::Value table = rt::Value::cell(rows.size(), widest);
  // Cells are numbered down the columns, so a step to the next column adds the number of rows.
  // Cells past the end of a short row are not set.
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      table.set_cell(r + c * rows.size(), rt::Value(rows[r][c]));
  return table;
}

UserFolders getwindowsuserfolders() {
  static const std::array<std::array<const char*, 2>, 5> kPairs = {{
      {"Documents", "Desktop"},
      {"Mes Documents", "Bureau"},
      {"Documenti", "Desktop"},
      {"Mis Documentos", "Escritorio"},
      {"My Documents", "Desktop"},
  }};
  UserFolders u;
  u.Ruser = getenvm("HOME");
  if (u.Ruser.empty()) return u;
  const std::string doc = xdg_user_dir("DOCUMENTS", u.Ruser);
  const std::string desk = xdg_user_dir("DESKTOP", u.Ruser);
  // The two folders are taken only together: if either is missing, both entries are dropped and
  // the known names are tried.
  if (is_folder(doc) && is_folder(desk)) {
    u.Rdoc = doc;
    u.Rdesk = desk;
    return u;
  }
  for (const auto& [d, k] : kPairs) {
    const std::string pd = rt::fullfile(u.Ruser, d), pk = rt::fullfile(u.Ruser, k);
    if (is_folder(pd) && is_folder(pk)) {
      u.Rdoc = pd;
      u.Rdesk = pk;
      break;
    }
  }
  return u;
}

}  // namespace gn
