// Asking the user for files: the platform's open and save dialogs started in a given folder,
// the program's own modal save window (`uiputfile1`), and the characters that file names
// may not contain.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/fileidentity.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// What a platform file dialog answers: the chosen name (a cell row of names for the
// multi-select dialog) and its folder, or the numbers 0 and 0 when cancelled; for the save
// dialog, what stood at that name when the user agreed to write there (hg::SaveChoice).
struct FileChoice {
  rt::Value name = rt::Value(0.0);
  rt::Value folder = rt::Value(0.0);
  std::optional<rt::sys::FileIdentity> standing = std::nullopt;
  bool cancelled() const { return !name.is_char() && !name.is_cell(); }
};

// The toolkit's dialogs, installed by the program at start-up (tests script their own).
// `filter` is a pattern text ("*.stl;*.STL") or a cell of {patterns, description} rows;
// `start` a folder or a file to start from. Without a hook a dialog raises
// rt::RuntimeError.
using FileDialogHook = std::function<FileChoice(const rt::Value& filter, const std::string& title,
                                                const std::string& start)>;
struct FileDialogHooks {
  FileDialogHook getfile;   // one existing file
  FileDialogHook getfiles;  // one or several existing files
  // The file to save: the name confirmed with the filter's extension, asked about before it
  // replaces a file (hg::uiputfile); callers write it as it is.
  FileDialogHook putfile;
};
void set_file_dialog_hooks(FileDialogHooks hooks);
// The hooks over the platform's standard dialogs (hg::uigetfile, hg::uigetfiles,
// hg::uiputfile), whichever toolkit dialogs are installed there.
FileDialogHooks platform_file_dialogs();

// The platform's dialogs through the installed hooks.
FileChoice uigetfile(const rt::Value& filter, const std::string& title,
                     const std::string& start = {});
FileChoice uigetfiles(const rt::Value& filter, const std::string& title,
                      const std::string& start = {});
FileChoice uiputfile(const rt::Value& filter, const std::string& title,
                     const std::string& start = {});

// One existing file chosen in the open dialog started in `reper`; 0 and 0 when cancelled or
// when `reper` is no existing folder (then no dialog is shown).
FileChoice uigetfile1(const std::string& reper, const rt::Value& filtre, const std::string& titre);
// Several files: `name` is always a cell row when something was chosen; both [] when
// cancelled or when `reper` is no existing folder.
FileChoice uigetfiles1(const std::string& reper, const rt::Value& filtre, const std::string& titre);

// The save window: lists the files of `reper` with extension `ext`, lets the user type or
// pick a name, refuses forbidden characters and the names of `exclude` (without
// extension), adds `ext` to a typed name and asks before replacing an existing file. The
// full path of the accepted name in `reper`, or empty when cancelled.
std::string uiputfile1(const std::string& reper, const std::string& name0, const std::string& ext,
                       const std::vector<std::string>& exclude = {});
// The actions of the save window's controls and keys (its callback "uiputfile1('set')").
void uiputfile1_set();

// The 27 characters file names may not contain (UTF-8).
std::string param_badcharacters();

// A plain file name made of `name` (an object's name, say): each of those characters, path
// separators and control characters becomes "_", and surrounding blanks are dropped; a name
// left empty or made of dots only gives `fallback`.
std::string safefilename(const std::string& name, const std::string& fallback = "object");

}  // namespace gn
