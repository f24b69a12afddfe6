#include "maps/tooljob.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/paths.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/toolrun.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/sys.hpp"
#include "tools/common/tool_failure.hpp"
#include "ui/progresswindows.hpp"

namespace gn {

namespace {

namespace fs = std::filesystem;

// The tool's console lines are for the user: they go to our console once it has ended.
void print(const std::string& output) {
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

ToolWaitWindow::ToolWaitWindow(const std::string& waiting) {
  for (const char* tag : {"WaitBar2", "WaitBar"}) {
    h_ = findwaitwindow(tag);
    if (hg::ishandle(h_)) return;
  }
  h_ = waitbar2(waiting, WaitStop::offered);
  own_ = true;
}

ToolWaitWindow::~ToolWaitWindow() {
  if (own_ && hg::ishandle(h_)) hg::delete_object(h_);
}

bool ToolWaitWindow::goon() const {
  return !stopasked(h_);
}

ToolJob::ToolJob(const std::string& prefix, const std::string& extension)
    : prefix_(prefix), extension_(extension) {}

ToolJob::~ToolJob() {
  if (!job_.empty()) rt::sys::delete_file(job_);
  if (!result_.empty()) rt::sys::delete_file(result_);
}

std::optional<ToolFailure> ToolJob::run(const std::string& name,
                                        const std::vector<std::string>& options,
                                        const std::string& waiting,
                                        const std::function<bool(const fs::path& job)>& write) {
  // The run's temporary folder is made by the first name asked of it: when it cannot be made,
  // this run fails, not what asked for it (a model being opened).
  try {
    job_ = rt::sys::temp_name(prefix_);
  } catch (const rt::RuntimeError& e) {
    return ToolFailure{false, "the tool " + name + " cannot run (" + e.what() + ")."};
  }
  result_ = job_.string() + extension_;
  errno = 0;  // a writer that fails without a reason of the system's leaves none
  if (!write(job_)) {
    const int error = errno;
    return ToolFailure{false, "its job file " + job_.string() + " cannot be written" +
                                  (error != 0 ? std::string(": ") + std::strerror(error) : "") +
                                  "."};
  }
  const std::string dir = getpathtext("ExecDir");
  if (dir.empty()) return ToolFailure{false, "the tools folder is unknown (GNOMARA is not set)."};
  std::vector<std::string> args{job_.string()};
  args.insert(args.end(), options.begin(), options.end());
  hg::ToolRun done;
  try {
    if (waiting.empty()) {
      done = hg::run_tool(fs::path(dir) / name, args, {}, {});
    } else {
      const ToolWaitWindow wait(waiting);
      if (!wait.goon()) return ToolFailure{true, ""};
      done = hg::run_tool(fs::path(dir) / name, args, {}, [&wait] { return wait.goon(); });
    }
  } catch (const rt::RuntimeError& e) {
    rt::sys::delete_file(job_);
    return ToolFailure{false, "the tool " + name + " cannot be started (" + e.what() + ")."};
  }
  print(done.output);
  rt::sys::delete_file(job_);
  if (done.stopped) return ToolFailure{true, ""};
  if (done.status != 0)
    return ToolFailure{false, tools::failure_text(name, done.status, done.output)};
  return std::nullopt;
}

}  // namespace gn
