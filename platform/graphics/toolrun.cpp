/*
 * Runs a tool as a child process, alternating short waits for its exit with event delivery until
 * it ends or the caller stops it.
 */
#include "platform/graphics/toolrun.hpp"

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/internal.hpp"
#include "platform/runtime/sys.hpp"

namespace hg {

namespace {
// Long enough not to spin, short enough for the windows to feel live.
constexpr double kStep = 0.02;
}  // namespace

ToolRun run_tool(const std::filesystem::path& exe, const std::vector<std::string>& args,
                 const std::filesystem::path& workdir, const std::function<bool()>& go_on) {
  rt::sys::Child child(exe, args, workdir);
  detail::WaitingScope waiting;
  ToolRun run;
  while (true) {
    // Polled before `go_on` is asked, so a tool already finished keeps its own exit status.
    if (const std::optional<int> status = child.poll(kStep)) {
      run.status = *status;
      break;
    }
    event_loop().process_events();
    if (go_on && !go_on()) {
      run.status = child.stop();
      run.stopped = true;
      break;
    }
  }
  run.output = child.output();
  return run;
}

}  // namespace hg
