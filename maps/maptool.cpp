#include "maps/maptool.hpp"

#include <cstdio>

#include "config/paths.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/toolrun.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/sys.hpp"
#include "ui/appdata.hpp"
#include "ui/progresswindows.hpp"

namespace gn {

namespace {

namespace fs = std::filesystem;

// The wait window of the run: the caller's when it shows one (it then stays), else our own.
class WaitWindow {
 public:
  WaitWindow() {
    const std::vector<hg::Handle> open = hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}});
    if (!open.empty()) {
      h_ = open.front();
    } else {
      h_ = waitbar2("Computing the map. Please wait ...");
      own_ = true;
    }
  }
  ~WaitWindow() {
    if (own_ && hg::ishandle(h_)) hg::delete_object(h_);
  }
  WaitWindow(const WaitWindow&) = delete;
  WaitWindow& operator=(const WaitWindow&) = delete;
  // False once the user pressed Stop (or closed the window).
  bool goon() const {
    return hg::ishandle(h_) &&
           !(hg::isappdata(h_, "Stop") && getappdata1(h_, "Stop") == rt::Value(1.0));
  }

 private:
  hg::Handle h_ = 0;
  bool own_ = false;
};

// The tool's console lines are for the user: they go to our console once it has ended.
void print(const std::string& output) {
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

MapToolRun::MapToolRun(const std::string& prefix)
    : job_(rt::sys::temp_name(prefix)), result_(job_.string() + ".maps") {}

MapToolRun::~MapToolRun() {
  rt::sys::delete_file(job_);
  rt::sys::delete_file(result_);
}

std::optional<MapFailure> MapToolRun::run(const std::string& name,
                                          const std::vector<std::string>& options) {
  const std::string dir = getpathtext("ExecDir");
  if (dir.empty()) return MapFailure{false, "the tools folder is unknown (GNOMARA is not set)."};
  std::vector<std::string> args{job_.string()};
  args.insert(args.end(), options.begin(), options.end());
  hg::ToolRun done;
  try {
    const WaitWindow wait;
    if (!wait.goon()) return MapFailure{true, ""};
    done = hg::run_tool(fs::path(dir) / name, args, {}, [&wait] { return wait.goon(); });
  } catch (const rt::RuntimeError& e) {
    rt::sys::delete_file(job_);
    return MapFailure{false, "the tool " + name + " cannot be started (" + e.what() + ")."};
  }
  print(done.output);
  rt::sys::delete_file(job_);
  if (done.stopped) return MapFailure{true, ""};
  if (done.status != 0)
    return MapFailure{
        false, "the tool " + name + " ended with status " + std::to_string(done.status) + "."};
  return std::nullopt;
}

}  // namespace gn
