/*
 * Builds the header rows of semicolon-separated result files and takes those files from a proposed
 * name to disk. Window data flows from resultsite into sitelines, while periodlines turns a period
 * into rows of the same label-and-value form. For the file itself, resultfile proposes a path,
 * chooseresultfile lets the user change it, and writeresultfile takes the finished rows. Nothing
 * is kept between calls.
 */
#include "results/resultfiles.hpp"

#include <cmath>
#include <fstream>

#include "config/texthelpers.hpp"
#include "config/towndb.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/sys.hpp"
#include "solar/daynumbering.hpp"
#include "ui/appdata.hpp"
#include "ui/filechoosers.hpp"
#include "ui/messageboxes.hpp"

namespace gn {

namespace {

rt::Value whole(double x) {
  return rt::Value(std::round(x));
}

}  // namespace

ResultSite resultsite(hg::Handle hfig) {
  ResultSite s;
  const rt::Value town = getappdata1(hfig, "Ville");
  // A town that is not text becomes empty, and sitelines then leaves its row out.
  s.town = town.is_char() ? town.str() : std::string();
  s.latitude = appnumber(hfig, "Latitude");
  s.altitude = appnumber(hfig, "Altitude");
  s.northangle = appnumber(hfig, "NorthAngle");
  return s;
}

std::vector<std::string> sitelines(const ResultSite& s) {
  std::vector<std::string> out;
  if (!s.town.empty()) out.push_back("Town:;" + csvname(s.town));
  out.push_back("Latitude:;" + convertl2dmh(s.latitude));
  // The zero test sees the unrounded altitude, so 0.3 still gives a row, reading 0 m.
  if (s.altitude != 0) out.push_back(rt::sprintf("Altitude:;%i m (AMSL)", {whole(s.altitude)}));
  if (s.northangle != 0) out.push_back(rt::sprintf("North angle:;%i\u00b0", {whole(s.northangle)}));
  return out;
}

std::vector<std::string> periodlines(const ResultPeriod& p) {
  std::vector<std::string> out;
  if (p.oneday > 1) {
    out.push_back(rt::sprintf("Number of days:;%i", {whole(p.oneday)}));
    out.push_back("Centered on:;" + stringdate(p.centre, p.icut));
  } else if (p.oneday != 0) {
    out.push_back("Day:;" + stringdate(p.first, p.icut));
  } else {
    // Both end days count: first 10 and last 12 give 3. The cap keeps the count at 365 at most.
    out.push_back(
        rt::sprintf("Number of days:;%i", {rt::Value(std::min(p.last - p.first + 1, 365.0))}));
    out.push_back("Starting day:;" + stringdate(p.first, p.icut));
    out.push_back("Ending day:;" + stringdate(p.last, p.icut));
  }
  // Only the difference matters, so a span of 24 hours prints as 00:00 to 24:00 whatever hour it
  // starts at.
  const bool allday = p.hour2 - p.hour1 == 24;
  out.push_back("Starting hour:;" + (allday ? std::string("00:00") : hourstring(p.hour1)));
  out.push_back("Ending hour:;" + (allday ? std::string("24:00") : hourstring(p.hour2)));
  out.push_back(rt::sprintf("Grid precision:;%i min", {whole(60 * p.gridstep)}));
  return out;
}

std::string csvname(std::string_view name) {
  std::string s(name);
  // The apostrophe goes in before the quoting below, so it ends up inside the quotes: =a;b becomes
  // "'=a;b".
  if (!s.empty() && std::string_view("=+-@").find(s.front()) != std::string_view::npos)
    s.insert(s.begin(), '\'');
  // A line break left bare would split the row.
  if (s.find_first_of(";\"\r\n") == std::string::npos) return s;
  return "\"" + rt::strrep(s, "\"", "\"\"") + "\"";
}

std::filesystem::path resultfile(hg::Handle hfig, const std::string& what) {
  const rt::Value datafile = getappdata1(hfig, "DataFile");
  const std::string file = datafile.is_char() ? datafile.str() : std::string();
  std::string model = "untitled";
  std::string folder;
  if (file.empty()) {
    folder = getappdata1(hfig, "Directory").str();
  } else {
    const rt::FileParts parts = rt::fileparts(file);
    model = parts.name;
    folder = parts.path;
  }
  const std::string name =
      safefilename(model, "untitled") + "_" + safefilename(what, "results") + ".csv";
  return std::filesystem::path(folder) / name;
}

std::optional<std::filesystem::path> chooseresultfile(const std::filesystem::path& proposed) {
  const FileChoice c = uiputfile(rt::Value("*.csv"), "Save numerical results", proposed.string());
  if (c.cancelled()) return std::nullopt;
  return std::filesystem::path(c.folder.str()) / c.name.str();
}

bool writeresultfile(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += rt::latin1(l) + "\r\n";
  bool ok = false;
  try {
    ok = rt::sys::write_atomically(file, [&](const std::filesystem::path& temp) {
      // Binary mode keeps the CR LF as built; text mode on Windows would expand the LF again.
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      // Flushing here brings out a late write error, such as a full disk, while the result can
      // still be reported as failed.
      return static_cast<bool>(out.flush());
    });
  } catch (const std::exception&) {
    // An exception ends like a plain failure, so the caller sees one false and the user one
    // message.
    ok = false;
  }
  if (!ok)
    errordialog(rt::Value(rt::sprintf("Unable to open file %s.", {rt::Value(file.string())})));
  return ok;
}

}  // namespace gn
