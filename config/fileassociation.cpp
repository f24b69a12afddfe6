#include "config/fileassociation.hpp"

#include <exception>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "config/dialoghooks.hpp"
#include "config/paths.hpp"
#include "platform/runtime/sys.hpp"

namespace gn {

namespace {

namespace fs = std::filesystem;

struct FileType {
  const char* extension;    // ".gnomara"
  const char* mime;         // the MIME type registered for it
  const char* description;  // shown by file managers
  const char* icon;         // file of the icon folder
  const char* program;      // window program of the installation's "bin" folder
  const char* entry;        // desktop entry file
};

constexpr FileType kModel{".gnomara",          "application/x-gnomaradata",
                          "Gnomara data file", "gnomaradata32.ico",
                          "gnomara",           "gnomara.desktop"};
constexpr FileType k3D{".gnomara3d", "application/x-gnomara3d", "Gnomara 3d", "gnomara3d.ico",
                       "gnomara3d",  "gnomara3d.desktop"};

// Folders that go into written files: absolute, and without control characters (a line
// break would add lines of its own to a desktop entry).
bool usable_folder(const std::string& p) {
  if (p.empty() || !fs::path(p).is_absolute()) return false;
  for (unsigned char c : p)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// One argument of an Exec line: in double quotes with ", `, $ and \ escaped, % doubled (a
// lone % would start a field code); then backslashes doubled again by the string escaping
// of desktop entry values.
std::string exec_argument(std::string_view arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) value += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return value;
}

// A desktop entry string value: backslashes escaped.
std::string entry_string(std::string_view s) {
  std::string out;
  for (char c : s) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

std::string mime_package() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const FileType& t : {kModel, k3D})
    xml += std::string("  <mime-type type=\"") + t.mime + "\">\n    <comment>" + t.description +
           "</comment>\n    <glob pattern=\"*" + t.extension + "\"/>\n  </mime-type>\n";
  return xml + "</mime-info>\n";
}

// The program is started through env so that it finds its installation (GNOMARA).
std::string desktop_entry(const FileType& t, const std::string& base, const std::string& icons) {
  const std::string program = (fs::path(base) / "bin" / t.program).string();
  return std::string("[Desktop Entry]\nType=Application\nName=") + t.description +
         "\nExec=" + exec_argument("/usr/bin/env") + " " + exec_argument("GNOMARA=" + base) + " " +
         exec_argument(program) + " %f\nIcon=" + entry_string((fs::path(icons) / t.icon).string()) +
         "\nMimeType=" + t.mime + ";\nNoDisplay=true\nTerminal=false\n";
}

bool write_text(const fs::path& file, const std::string& text) {
  try {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    return rt::sys::write_atomically(file, [&](const fs::path& temp) {
      std::ofstream out(temp, std::ios::binary);
      out << text;
      out.close();
      return static_cast<bool>(out);
    });
  } catch (const std::exception&) {
    return false;
  }
}

// Runs a database refresh tool of the system folders with the folder it rebuilds; absent
// tools are skipped and their failures leave the written files in place.
void refresh(std::string_view tool, const fs::path& folder) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const fs::path exe = fs::path(dir) / tool;
    std::error_code ec;
    if (!fs::is_regular_file(exe, ec)) continue;
    try {
      rt::sys::run_program(exe, {folder.string()});
    } catch (const std::exception&) {
    }
    return;
  }
}

}  // namespace

std::string user_data_folder() {
  const std::string xdg = rt::sys::getenv("XDG_DATA_HOME");
  if (usable_folder(xdg)) return xdg;
  const std::string home = rt::sys::getenv("HOME");
  if (!usable_folder(home)) return {};
  return (fs::path(home) / ".local" / "share").string();
}

void SetGnomaraAssocREGEDIT() {
  const std::string base = getpathtext("BaseDir"), icons = getpathtext("IconDir");
  const std::string data = user_data_folder();
  if (!usable_folder(base) || !usable_folder(icons) || data.empty() ||
      !write_text(fs::path(data) / "mime" / "packages" / "gnomara.xml", mime_package()) ||
      !write_text(fs::path(data) / "applications" / kModel.entry,
                  desktop_entry(kModel, base, icons))) {
    show_errordialog("Unable to associate .gnomara files ...");
    return;
  }
  if (!write_text(fs::path(data) / "applications" / k3D.entry, desktop_entry(k3D, base, icons))) {
    show_errordialog("Unable to associate .gnomara3d files ...");
    return;
  }
  refresh("update-mime-database", fs::path(data) / "mime");
  refresh("update-desktop-database", fs::path(data) / "applications");
}

}  // namespace gn
