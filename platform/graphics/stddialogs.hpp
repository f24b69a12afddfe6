// The standard dialogs with the platform's results, for the program's windows: file open
// (one or many), file save, colour, font and folder choosers. Plain C++: the Qt session
// installs the toolkit's dialogs; headless tests install answers of their own.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/textmeasure.hpp"
#include "platform/runtime/fileidentity.hpp"
#include "platform/runtime/value.hpp"

namespace hg {

// What a save dialog was accepted with: the full path of the file to write, and the file that
// stood at that name when the user agreed to write there: the one the dialog's question before
// replacing it was about, as it stood when that question was asked; none when no file stood
// there as the name was accepted. A save replaces only that, and asks again about anything
// another program put there since.
struct SaveChoice {
  std::string file;
  std::optional<rt::sys::FileIdentity> standing = std::nullopt;
};

// The toolkit side: what the user chose, or nothing when the dialog was cancelled.
class StdDialogs {
 public:
  virtual ~StdDialogs() = default;
  // Full paths of existing files; `filters` are (patterns, description) pairs, patterns
  // separated by ';' ("*.stl;*.STL").
  using Filters = std::vector<std::pair<std::string, std::string>>;
  virtual std::vector<std::string> open_files(const Filters& filters, const std::string& title,
                                              const std::string& start, bool many) = 0;
  // The name a save dialog writes for the path the user confirmed in it with the filter row
  // picked (an index into the filters; the dialog's own "All files" row has none).
  using SaveName = std::function<std::string(const std::string& confirmed, std::size_t row)>;
  // The file to write: `name_of` the path confirmed, applied before the dialog asks whether to
  // replace an existing file, so that the question names that file; nothing when cancelled.
  virtual std::optional<SaveChoice> save_file(const Filters& filters, const std::string& title,
                                              const std::string& start,
                                              const SaveName& name_of) = 0;
  virtual std::optional<std::array<double, 3>> color(const std::array<double, 3>& start,
                                                     const std::string& title) = 0;
  virtual std::optional<Font> font(const Font& start, const std::string& title) = 0;
  virtual std::optional<std::string> folder(const std::string& title, const std::string& start) = 0;
};

// The dialogs in use; until some are installed, every dialog raises an error.
StdDialogs& std_dialogs();
void set_std_dialogs(StdDialogs* d);  // nullptr: none

// The filter argument of the file dialogs: a pattern text ("*.gnomara", "*.stl;*.STL") or a
// cell array whose rows are {patterns, description}.
StdDialogs::Filters filters_of(const rt::Value& filter);

// The platform's file choosers: the file name and its folder (ending with '/'), or the
// numbers 0 and 0 when cancelled. `start` is a folder or a file to start from.
struct FileAnswer {
  rt::Value name;
  rt::Value folder;
  // uiputfile: what stood at the name when the user agreed to write there (SaveChoice).
  std::optional<rt::sys::FileIdentity> standing = std::nullopt;
};
FileAnswer uigetfile(const rt::Value& filter, const std::string& title,
                     const std::string& start = {});
// Several files: `name` a 1xN cell of names (always a cell when something was chosen).
FileAnswer uigetfiles(const rt::Value& filter, const std::string& title,
                      const std::string& start = {});
// The file to save: the name confirmed with the filter's extension (`file_to_write`), after
// the question before replacing that very file, and what stood there then. Callers write it as
// it is.
FileAnswer uiputfile(const rt::Value& filter, const std::string& title,
                     const std::string& start = {});
// The chosen colour (1x3 row in [0,1]); the starting colour when cancelled.
rt::Value uisetcolor(const rt::Value& start, const std::string& title);
// The chosen font as a struct (FontName, FontUnits "points", FontSize, FontWeight,
// FontAngle); the number 0 when cancelled. `start` is such a struct or [].
rt::Value uisetfont(const rt::Value& start, const std::string& title);
// The chosen folder; the number 0 when cancelled.
rt::Value uigetfolder(const std::string& title, const std::string& start = {});

}  // namespace hg
