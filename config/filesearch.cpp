/*
 * Turns loosely typed arguments into search options and runs the search they describe. The text
 * form goes through dir2_options, which sorts arguments into folders, extensions, names, bounds
 * and switches; dir2 then settles the options, prints the report header and collects candidates
 * from disk or from a given list. Extension, date and size tests happen during the walk, while
 * name fragments are applied afterwards to both kinds of candidates. The bounds must be put in
 * order before the report and the walk, since both read them.
 */
#include "config/filesearch.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/runtime/dates.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"

namespace fs = std::filesystem;

namespace gn {

namespace {

constexpr double kInf = Dir2Options::kInf;

// Report and progress output passes through here, so issilent mutes it in one place. The file
// listing at the end of dir2 bypasses it on purpose of nargout 0.
void print(const Dir2Options& o, std::string_view fmt, const std::vector<rt::Value>& args = {}) {
  if (!o.issilent) rt::fprintf(stdout, fmt, args);
}

// The date texts a bound may hold: "dd-mmm-yyyy", "yyyy-mm-dd", "mm/dd/yyyy", each
// optionally followed by "HH:MM" or "HH:MM:SS".
std::optional<double> parse_date_text(const std::string& text) {
  static const std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  // Lower case lets the "[a-z]" scan and the month table accept "Jan" and "JAN" alike.
  const std::string t = rt::lower(rt::strtrim(text));
  // A failed scan may already have filled some fields: "01/10/2020" puts 1 into y before the "-"
  // fails to match. The format that finally succeeds overwrites y, mo and d, so no leftovers
  // survive.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  char mon[4] = {};
  // "%n" is not counted in the return value, so 3 means that day, month and year were all read;
  // used then holds where the time part begins.
  if (std::sscanf(t.c_str(), "%2d-%3[a-z]-%4d%n", &d, mon, &y, &used) == 3) {
    const auto it = std::find(kMonths.begin(), kMonths.end(), std::string_view(mon));
    if (it == kMonths.end()) return std::nullopt;
    mo = static_cast<int>(it - kMonths.begin()) + 1;
  } else if (std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3 &&
             std::sscanf(t.c_str(), "%2d/%2d/%4d%n", &mo, &d, &y, &used) != 3) {
    return std::nullopt;
  }
  const std::string time = rt::strtrim(t.substr(static_cast<std::size_t>(used)));
  if (!time.empty()) {
    int n = 0;
    // The scan must reach the end of the text, otherwise trailing characters such as those in
    // "11:00x" would be silently accepted.
    const auto whole = [&] { return static_cast<std::size_t>(n) == time.size(); };
    const bool hms = std::sscanf(time.c_str(), "%2d:%2d:%2d%n", &h, &mi, &s, &n) == 3 && whole();
    if (!hms) {
      s = 0;
      n = 0;
      if (!(std::sscanf(time.c_str(), "%2d:%2d%n", &h, &mi, &n) == 2 && whole()))
        return std::nullopt;
    }
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
      s > 59)
    return std::nullopt;
  return rt::dates::datenum(y, mo, d, h, mi, s);
}

// CheckArg: a ">" or "<" bound, read as a date first and as a size otherwise.
void check_arg(const std::string& arg, Dir2Options& o) {
  // Index 0 is the lower bound and 1 the upper one, in ndate and nsize alike. arg must not be
  // empty; the caller has already seen its first character. A later bound for the same side
  // replaces the earlier one.
  const int side = arg[0] == '>' ? 0 : 1;
  std::string text = rt::strrep(rt::strrep(arg, "<", ""), ">", "");
  if (const auto date = parse_date_text(text)) {
    o.ndate[side] = *date;
    return;
  }
  text = rt::lower(text);
  double unit = 1;
  bool has_unit = true;
  if (text.find("mb") != std::string::npos) {
    text = rt::strrep(text, "mb", "");
    unit = 1048576;
  } else if (text.find("kb") != std::string::npos) {
    text = rt::strrep(text, "kb", "");
    unit = 1024;
  } else {
    has_unit = false;
  }
  // For ">10kb" the text is now "10" and unit 1024, giving a lower bound of 10240 bytes. An
  // unreadable number throws only when no unit was present; with a unit the bound keeps its
  // previous value.
  const rt::Str2Num v = rt::str2num(text);
  if (v.ok && v.values.size() == 1) {
    o.nsize[side] = v.values[0] * unit;
  } else if (!has_unit) {
    throw rt::RuntimeError("unable to understand arg \"" + arg + "\"");
  }
}

// Flooring removes the time of day, so a bound of today takes in files from the start of the day.
double today() {
  return std::floor(rt::dates::now());
}

// Converts the modification time to a local-time day number, the scale on which typed dates are
// compared. NaN marks an unreadable time: it fails any date bound, but reaches listD when dates
// are merely gathered.
double file_daynumber(const fs::path& p) {
  std::error_code ec;
  const auto ft = fs::last_write_time(p, ec);
  if (ec) return std::nan("");
  const auto sys = std::chrono::file_clock::to_sys(ft);
  const auto secs = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch());
  // Flooring keeps the fraction in [0, 1) even before 1970: -0.25 s becomes second -1 plus 0.75,
  // where truncation would give a negative fraction.
  const std::time_t tt =
      static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(secs).count());
  const double frac =
      static_cast<double>((secs - std::chrono::floor<std::chrono::seconds>(secs)).count()) * 1e-9;
  std::tm t{};
  localtime_r(&tt, &t);
  return rt::dates::datenum(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                            t.tm_sec + frac);
}

// Lets the two bounds be given in either order: ">1mb" with "<10kb" becomes 10240 to 1048576.
// Equal bounds turn into "from this value on", because the upper one is opened to infinity. A
// single finite bound is left alone.
void sort_bounds(double b[2]) {
  if (std::isfinite(b[0]) && std::isfinite(b[1])) {
    if (b[0] > b[1]) std::swap(b[0], b[1]);
    if (b[0] == b[1]) b[1] = kInf;
  }
}

// True as soon as one side is finite, which lets the walk skip reading dates or sizes that no
// bound would use.
bool applies(const double b[2]) {
  return !(std::isinf(b[0]) && std::isinf(b[1]));
}

// NaN compares false on both sides, so a file with an unreadable date is rejected.
bool within(double v, const double b[2]) {
  return v >= b[0] && v <= b[1];
}

// A whole day number is shown with format 1, one carrying a time of day with format 0.
std::string date_text(double n) {
  return rt::dates::datestr(n, n == std::floor(n) ? 1 : 0);
}

void opening_report(const Dir2Options& o, bool list_mode, std::size_t given_files) {
  print(o, "\nDIR2........\n");
  if (!list_mode) {
    print(o, "Search files %s in folder(s)", {o.isrec ? "recursively" : "non-recursively"});
    for (const std::string& f : o.folders) print(o, " %s", {f});
    print(o, "\n");
  } else {
    print(o, "Search files in a list of %i files\n", {static_cast<double>(given_files)});
  }
  if (!o.ext.empty()) {
    print(o, "Files with extension(s)");
    for (const std::string& e : o.ext) print(o, " %s", {e});
    print(o, "\n");
  }
  if (!o.names.empty()) {
    print(o, "With a name containing");
    for (const std::string& n : o.names) print(o, " %s", {n});
    print(o, "\n");
  }
  print(o, o.ignorecase ? "Ignore case: yes\n" : "Ignore case: no\n");
  const bool lo_d = std::isfinite(o.ndate[0]), hi_d = std::isfinite(o.ndate[1]);
  if (lo_d && hi_d)
    print(o, "Newer than %s and older than %s\n", {date_text(o.ndate[0]), date_text(o.ndate[1])});
  else if (lo_d)
    print(o, "Newer than %s\n", {date_text(o.ndate[0])});
  else if (hi_d)
    print(o, "Older than %s\n", {date_text(o.ndate[1])});
  const bool lo_s = std::isfinite(o.nsize[0]), hi_s = std::isfinite(o.nsize[1]);
  // Rounded for display only: a bound of 1500 bytes prints as 1 Kbytes but still filters at 1500.
  // An infinite bound is computed here too, but the finite checks keep it from being printed.
  const double k0 = rt::round(o.nsize[0] / 1024), k1 = rt::round(o.nsize[1] / 1024);
  if (lo_s && hi_s)
    print(o, "With a size greater than %i Kbytes and smaller than %i Kbytes\n", {k0, k1});
  else if (lo_s)
    print(o, "With a size greater than %i Kbytes\n", {k0});
  else if (hi_s)
    print(o, "With a size smaller than %i Kbytes\n", {k1});
  if (o.isrec && std::isfinite(o.rdepth)) print(o, "Recursion depth: %i folder(s)\n", {o.rdepth});
  // The line is left open: the progress dots follow it and dir2 ends it after the search.
  print(o, "searching");
}

struct Found {
  std::string path;
  std::string name;  // without folder and extension
  // Stays 0 unless a date bound or the caller's nargout makes the walk read it.
  double date = 0;
};

// SearchOnDisk: breadth-first walk; every folder is listed once, its entries by name.
std::vector<Found> search_on_disk(const Dir2Options& o, bool gather_dates,
                                  std::vector<std::string>& listR) {
  struct Todo {
    std::string folder;
    double level;
  };
  // Serves as both queue and visit record: folders are appended while the loop runs and none is
  // removed, so at the end it is listR in walking order. Appending can reallocate the vector,
  // hence the access by index instead of by iterator or kept reference.
  std::vector<Todo> walk;
  for (const std::string& f : o.folders) walk.push_back({f, 0});
  std::vector<Found> found;
  const bool by_date = applies(o.ndate), by_size = applies(o.nsize);
  // Starts at the length of "searching", so the first line breaks at 70 characters, after the dot
  // of the 61st folder, and later ones after every 70 dots.
  long counter = 9;
  for (std::size_t k = 0; k < walk.size(); ++k) {
    ++counter;
    print(o, counter % 70 == 0 ? ".\n" : ".");
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // The error code keeps an unreadable or missing folder from throwing: its listing just ends,
    // the entries read so far are used, and the folder still appears in listR.
    for (fs::directory_iterator it(walk[k].folder, ec), end; !ec && it != end; it.increment(ec))
      entries.push_back(*it);
    // Directory iteration has no specified order, so sorting is what makes the results repeatable.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return a.path().filename() < b.path().filename();
    });
    std::vector<std::string> subfolders;
    for (const fs::directory_entry& e : entries) {
      std::error_code ec2;
      const std::string full = rt::fullfile(walk[k].folder, e.path().filename().string());
      if (e.is_directory(ec2)) {
        if (o.isrec) subfolders.push_back(full);
        continue;
      }
      if (!e.is_regular_file(ec2)) continue;
      const rt::FileParts parts = rt::fileparts(full);
      // Only the extension found on disk is lowered, so a ".CONFIG" file passes ".config". The
      // entries of o.ext are compared as given and need to be lower case here.
      if (!o.ext.empty() &&
          std::find(o.ext.begin(), o.ext.end(), rt::lower(parts.ext)) == o.ext.end())
        continue;
      double date = 0;
      if (by_date || gather_dates) date = file_daynumber(e.path());
      if (by_date && !within(date, o.ndate)) continue;
      if (by_size) {
        const auto size = e.file_size(ec2);
        // A file whose size cannot be read is dropped instead of being compared with a meaningless
        // value.
        if (ec2 || !within(static_cast<double>(size), o.nsize)) continue;
      }
      found.push_back({full, parts.name, date});
    }
    // With rdepth 1 the given folders at level 0 add their subfolders at level 1, and those add
    // nothing further. An infinite depth never stops the walk.
    if (o.isrec && walk[k].level < o.rdepth)
      for (const std::string& s : subfolders) walk.push_back({s, walk[k].level + 1});
  }
  for (const Todo& t : walk) listR.push_back(t.folder);
  return found;
}

// Works on the path texts alone: the files are not looked up on disk, date and size bounds are not
// applied, and extensions must match in case. The order of the given list is kept, while listR
// receives each distinct folder once, sorted.
std::vector<Found> filter_list(const Dir2Options& o, std::vector<std::string>& listR) {
  std::vector<Found> found;
  // Starting at 900 gives the first dot at the 100th file. The line break at 7000 then follows the
  // 61st dot, which with "searching" makes 70 characters.
  long counter = 900;
  for (const std::string& f : o.files) {
    ++counter;
    if (counter % 100 == 0) print(o, ".");
    if (counter % 7000 == 0) print(o, "\n");
    const rt::FileParts parts = rt::fileparts(f);
    if (!o.ext.empty() && std::find(o.ext.begin(), o.ext.end(), parts.ext) == o.ext.end()) continue;
    found.push_back({f, parts.name, 0});
    if (std::find(listR.begin(), listR.end(), parts.path) == listR.end())
      listR.push_back(parts.path);
  }
  std::sort(listR.begin(), listR.end());
  return found;
}

// Whether a name is marked by a fragment: the whole name without "*", its end after a
// leading "*", its start before a trailing "*", anywhere between two; any other place of
// "*" is taken literally.
bool fragment_marks(const std::string& fragment, const std::string& name) {
  if (fragment.empty()) return false;
  // The bars mark both ends of the name, so one substring search can also anchor: "gnomara*"
  // becomes "|gnomara" and is found in "|gnomara.2502|", but not in "|my gnomara|".
  const std::string framed = "|" + name + "|";
  const bool star_front = fragment.front() == '*', star_back = fragment.back() == '*';
  std::string search;
  if (fragment.find('*') == std::string::npos)
    search = "|" + fragment + "|";
  else if (star_front && star_back)
    search = rt::strrep(fragment, "*", "");
  else if (star_front)
    search = fragment.substr(1) + "|";
  else if (star_back)
    search = "|" + fragment.substr(0, fragment.size() - 1);
  else
    search = fragment;
  // A fragment of stars only leaves an empty search text, which would be found in every name; it
  // is made to match none instead.
  return !search.empty() && framed.find(search) != std::string::npos;
}

}  // namespace

// Sorts each argument by its type first and its text second, and the first rule that fits wins.
// Switches are tested before folders, and folders before extensions, bounds and name fragments, so
// changing the order changes what a text means.
Dir2Options dir2_options(const std::vector<rt::Value>& args) {
  Dir2Options o;
  for (const rt::Value& a : args) {
    // Skipping empty values also guarantees that t[0] below is a real character.
    if (a.isempty()) continue;
    if (a.is_cell()) {
      for (std::size_t i = 0; i < a.numel(); ++i) o.files.push_back(a.cell_at(i).str());
      continue;
    }
    if (a.is_numeric()) {
      // Sign and fraction are dropped, so -1.2 means a depth of 1.
      o.rdepth = rt::round(std::fabs(a[0]));
      continue;
    }
    if (!a.is_char()) throw rt::RuntimeError("argument should be a string");
    const std::string t = a.str();
    const std::string opt = rt::lower(t);
    if (opt == "/s")
      o.issilent = true;
    else if (opt == "/i")
      o.ignorecase = true;
    else if (opt == "/n")
      o.isrec = false;
    else if (opt == "/t")
      o.ndate[0] = today();
    else if (opt == "/y")
      o.ndate[0] = today() - 1;
    else if (opt == "/w") {
      // Steps back at most six days to the latest Monday; on a Monday that is today itself.
      double d = today();
      while (rt::dates::weekday_name(d) != "Mon") d -= 1;
      o.ndate[0] = d;
    } else if (opt == "/rf")
      o.remove_folder = true;
    else if (opt == "/fn")
      o.filename_only = true;
    else if (std::error_code ec; fs::is_directory(t, ec)) {
      std::string folder = t;
      if (t == ".")
        folder = fs::current_path().string();
      else if (t == "..")
        folder = fs::current_path().parent_path().string();
      // A bare folder name has no path part and is taken as a name fragment, even if such a folder
      // exists. "." and ".." were expanded just above so that they count as folders.
      if (!rt::fileparts(folder).path.empty())
        o.folders.push_back(folder);
      else
        o.names.push_back(t);
    } else if (t[0] == '.')
      o.ext.push_back(t);
    else if (t[0] == '<' || t[0] == '>')
      check_arg(t, o);
    else
      o.names.push_back(t);
  }
  return o;
}

Dir2Result dir2(const Dir2Options& options, int nargout) {
  const auto start = std::chrono::steady_clock::now();
  // Works on a copy, because the defaults and corrections below must not reach the caller's
  // options.
  Dir2Options o = options;
  if (o.rdepth == 0) o.isrec = false;
  const bool list_mode = !o.files.empty();
  if (list_mode)
    o.folders.clear();
  else if (o.folders.empty())
    o.folders.push_back(fs::current_path().string());
  sort_bounds(o.ndate);
  sort_bounds(o.nsize);
  // Relative paths need a single root to be relative to, and bare file names leave no folder to
  // remove.
  if (o.folders.size() > 1 || o.filename_only) o.remove_folder = false;

  opening_report(o, list_mode, o.files.size());
  Dir2Result r;
  std::vector<Found> found =
      list_mode ? filter_list(o, r.listR) : search_on_disk(o, nargout >= 3, r.listR);
  print(o, "\n");

  if (!o.names.empty()) {
    std::vector<Found> kept;
    for (Found& f : found) {
      // Only the name is lowered, so with ignorecase a fragment containing capitals cannot match.
      const std::string name = o.ignorecase ? rt::lower(f.name) : f.name;
      if (std::any_of(o.names.begin(), o.names.end(),
                      [&](const std::string& frag) { return fragment_marks(frag, name); }))
        kept.push_back(std::move(f));
    }
    found = std::move(kept);
  }

  for (const Found& f : found) {
    std::string p = f.path;
    if (o.filename_only) {
      p = fs::path(p).filename().string();
    } else if (o.remove_folder && !o.folders.empty()) {
      const std::string& root = o.folders[0];
      // With root "/data", "/data/sub/x.txt" loses its first five characters and then the slash,
      // leaving "sub/x.txt".
      if (p.compare(0, root.size(), root) == 0) {
        p = p.substr(root.size());
        if (!p.empty() && p[0] == '/') p.erase(0, 1);
      }
    }
    r.listF.push_back(std::move(p));
    // Filled in step with listF, so equal indexes belong to the same file; a given list yields no
    // dates.
    if (nargout >= 3 && !list_mode) r.listD.push_back(f.date);
  }
  // Printed directly, so "/s" mutes the report but not this listing.
  if (nargout == 0 && !o.filename_only)
    for (const std::string& p : r.listF) rt::fprintf(stdout, "%s\n", {p});

  if (r.listF.empty())
    print(o, "Nothing found ...\n");
  else
    print(o, "File(s) matching criteria: %i\n", {static_cast<double>(r.listF.size())});
  print(o, "Searched folder(s): %i\n", {static_cast<double>(r.listR.size())});
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  print(o, "Elapsed time: %.1f sec.\n", {secs});
  return r;
}

// The arguments are read completely first, so a bad one throws before any output or searching.
Dir2Result dir2(const std::vector<rt::Value>& args, int nargout) {
  return dir2(dir2_options(args), nargout);
}

}  // namespace gn
