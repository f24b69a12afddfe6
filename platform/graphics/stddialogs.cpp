// The platform's results of the standard dialogs, over whichever dialogs are installed.
#include "platform/graphics/stddialogs.hpp"

#include <filesystem>

#include "platform/graphics/savedfile.hpp"
#include "platform/runtime/errors.hpp"

namespace hg {

namespace {

// The dialogs in use while none are installed. Each override throws through refuse(), so a caller
// gets an error rather than an empty result it would take for a cancel.
class NoDialogs : public StdDialogs {
 public:
  // Being noreturn, it lets the overrides below end in this call without returning a value.
  [[noreturn]] static void refuse() { throw rt::RuntimeError("No dialog can be shown here."); }
  std::vector<std::string> open_files(const Filters&, const std::string&, const std::string&,
                                      bool) override {
    refuse();
  }
  std::optional<SaveChoice> save_file(const Filters&, const std::string&, const std::string&,
                                      const SaveName&) override {
    refuse();
  }
  std::optional<std::array<double, 3>> color(const std::array<double, 3>&,
                                             const std::string&) override {
    refuse();
  }
  std::optional<Font> font(const Font&, const std::string&) override { refuse(); }
  std::optional<std::string> folder(const std::string&, const std::string&) override { refuse(); }
};

// Returned by reference so that set_std_dialogs can assign through it. The pointer is not owned:
// nothing here deletes what it points to.
StdDialogs*& installed() {
  static StdDialogs* d = nullptr;
  return d;
}

// Adds the '/' only where it is missing, so folder and name join by plain concatenation:
// "/data/site" becomes "/data/site/", while the root "/" stays as it is.
std::string folder_text(const std::filesystem::path& p) {
  std::string s = p.string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

FileAnswer cancelled() {
  return {rt::Value(0.0), rt::Value(0.0)};
}

}  // namespace

// Looked up anew by each chooser, so a change of dialogs counts from the next call on.
StdDialogs& std_dialogs() {
  static NoDialogs none;
  StdDialogs* d = installed();
  return d ? *d : none;
}

// Keeps the bare pointer: the object must stay alive until another one, or nullptr, is set in its
// place.
void set_std_dialogs(StdDialogs* d) {
  installed() = d;
}

// A value that is neither a cell nor non-empty text gives an empty list, not an error.
StdDialogs::Filters filters_of(const rt::Value& filter) {
  StdDialogs::Filters out;
  if (filter.is_cell()) {
    const std::size_t rows = filter.rows();
    const std::vector<std::string> items = filter.cellstr_items();  // column-major
    for (std::size_t r = 0; r < rows; ++r) {
      const std::string pattern = items[r];
      // With 2 rows the items are p0, p1, d0, d1, so row 1 takes items[1] and items[1 + 2]. A cell
      // of one column has no descriptions, and the pattern serves as its own.
      const std::string description = filter.cols() > 1 ? items[r + rows] : pattern;
      out.emplace_back(pattern, description);
    }
  } else if (filter.is_char() && !filter.isempty()) {
    out.emplace_back(filter.str(), filter.str());
  }
  return out;
}

FileAnswer uigetfile(const rt::Value& filter, const std::string& title, const std::string& start) {
  const std::vector<std::string> files =
      std_dialogs().open_files(filters_of(filter), title, start, false);
  if (files.empty()) return cancelled();
  const std::filesystem::path p(files.front());
  return {rt::Value(p.filename().string()), rt::Value(folder_text(p.parent_path()))};
}

// The folder is taken from the first file alone, so the result is right only for files chosen from
// one folder.
FileAnswer uigetfiles(const rt::Value& filter, const std::string& title, const std::string& start) {
  const std::vector<std::string> files =
      std_dialogs().open_files(filters_of(filter), title, start, true);
  if (files.empty()) return cancelled();
  std::vector<rt::Value> names;
  for (const std::string& f : files)
    names.emplace_back(std::filesystem::path(f).filename().string());
  return {rt::Value::cell_row(names),
          rt::Value(folder_text(std::filesystem::path(files.front()).parent_path()))};
}

FileAnswer uiputfile(const rt::Value& filter, const std::string& title, const std::string& start) {
  const StdDialogs::Filters filters = filters_of(filter);
  // The callback holds `filters` by reference and may be called only while save_file runs. It uses
  // the very list the dialog was given, so the row it gets indexes the same rows: "/m/real" with a
  // first row "*.gnomara" becomes "/m/real.gnomara".
  const std::optional<SaveChoice> choice = std_dialogs().save_file(
      filters, title, start, [&](const std::string& confirmed, std::size_t row) {
        return file_to_write(confirmed, filters, row);
      });
  // An empty path counts as a cancel too.
  if (!choice || choice->file.empty()) return cancelled();
  const std::filesystem::path p(choice->file);
  return {rt::Value(p.filename().string()), rt::Value(folder_text(p.parent_path())),
          choice->standing};
}

rt::Value uisetcolor(const rt::Value& start, const std::string& title) {
  std::array<double, 3> rgb{0, 0, 0};
  // The dialog starts from black unless three numbers were given. A cancel still returns `start`
  // itself, whatever it was.
  if (start.is_numeric() && start.numel() == 3)
    for (std::size_t i = 0; i < 3; ++i) rgb[i] = start[i];
  const std::optional<std::array<double, 3>> c = std_dialogs().color(rgb, title);
  if (!c) return start;
  return rt::Value::row({(*c)[0], (*c)[1], (*c)[2]});
}

rt::Value uisetfont(const rt::Value& start, const std::string& title) {
  Font f;
  // Fields that are absent leave the defaults of Font in place, and so does an empty FontSize.
  // FontUnits is not read: the size is taken as points.
  if (start.is_struct() && start.numel() == 1) {
    if (start.has_field("FontName")) f.name = start.field("FontName").str();
    if (start.has_field("FontSize") && !start.field("FontSize").isempty())
      f.points = start.field("FontSize").scalar();
    if (start.has_field("FontWeight")) f.weight = start.field("FontWeight").str();
    if (start.has_field("FontAngle")) f.angle = start.field("FontAngle").str();
  }
  const std::optional<Font> chosen = std_dialogs().font(f, title);
  if (!chosen) return rt::Value(0.0);
  rt::Value s = rt::Value::structure();
  s.set_field("FontName", rt::Value(chosen->name));
  s.set_field("FontUnits", rt::Value("points"));
  s.set_field("FontSize", rt::Value(chosen->points));
  s.set_field("FontWeight", rt::Value(chosen->weight));
  s.set_field("FontAngle", rt::Value(chosen->angle));
  return s;
}

rt::Value uigetfolder(const std::string& title, const std::string& start) {
  const std::optional<std::string> d = std_dialogs().folder(title, start);
  if (!d || d->empty()) return rt::Value(0.0);
  return rt::Value(*d);
}

}  // namespace hg
