// Test support for the file dialogs: scripted answers instead of the windows.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/savedfile.hpp"
#include "platform/runtime/value.hpp"
#include "ui/filechoosers.hpp"

namespace gn::testing {

// What the platform's save dialog answers when the plain name `typed` is confirmed in `folder`
// with its first filter row: the name of the file to write (hg::file_to_write), the folder, and
// the file that stands there now (the user agreed to replace it).
inline FileChoice savedas(const rt::Value& filter, const std::string& folder,
                          const std::string& typed) {
  const std::string name = hg::file_to_write(typed, hg::filters_of(filter));
  return {rt::Value(name), rt::Value(folder),
          rt::sys::file_identity(std::filesystem::path(folder) / name)};
}

// Scripts the save and open dialogs while it lives: each answers the given folder and name
// (name "" is a cancel; a save dialog answers the file to write for that name typed) and
// records the pattern and title it was opened on (the last dialog's) and the start of every
// dialog in turn.
struct ScriptedDialogs {
  std::string folder, name, pattern, title;
  std::vector<std::string> starts;
  ScriptedDialogs() {
    const auto answer = [this](const rt::Value& filter, const std::string& t,
                               const std::string& start) {
      pattern = filter.str();
      title = t;
      starts.push_back(start);
      FileChoice c;
      if (!name.empty()) {
        c.name = rt::Value(name);
        c.folder = rt::Value(folder);
      }
      return c;
    };
    const auto save = [this, answer](const rt::Value& filter, const std::string& t,
                                     const std::string& start) {
      const FileChoice c = answer(filter, t, start);
      return c.cancelled() ? c : savedas(filter, folder, name);
    };
    set_file_dialog_hooks({answer, answer, save});
  }
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
  ~ScriptedDialogs() { set_file_dialog_hooks({}); }
};

}  // namespace gn::testing
