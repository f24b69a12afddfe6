// Test support for the file dialogs: scripted answers instead of the windows.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/value.hpp"
#include "ui/filechoosers.hpp"

namespace gn::testing {

// Scripts the save and open dialogs while it lives: each answers the given folder and name
// (name "" is a cancel) and records the pattern and title it was opened on (the last dialog's)
// and the start of every dialog in turn.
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
    set_file_dialog_hooks({answer, answer, answer});
  }
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
  ~ScriptedDialogs() { set_file_dialog_hooks({}); }
};

}  // namespace gn::testing
