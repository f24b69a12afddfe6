// Console tools run while the windows stay responsive: the event loop delivers events while
// the tool works, and the caller's answer to "go on?" (a progress window's Stop) can stop it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace hg {

struct ToolRun {
  int status = 0;      // the tool's exit status; 128 + 9 when it was stopped
  std::string output;  // its standard output and error, in the order written (rt::sys::Child::output)
  bool stopped = false;
};

// Runs `exe` (an absolute path) with `args` in `workdir` (empty: ours), without a shell.
// Between short waits for the tool, events are delivered as in waitfor (also those of a
// window whose callback started the run) and `go_on` is asked; a false answer kills the tool
// and the programs it started. Throws rt::RuntimeError when the tool cannot be started.
// Called on the GUI thread, which delivers the events: the tool is tied to that thread's life
// (rt::sys::Child), so it ends when the program ends, however that ends.
ToolRun run_tool(const std::filesystem::path& exe, const std::vector<std::string>& args,
                 const std::filesystem::path& workdir, const std::function<bool()>& go_on);

}  // namespace hg
