// How the mask and map drivers run a console tool: the job file in the private temporary
// folder, the tool started from the install's exec/ folder by absolute path with an argument
// vector while a wait window is up, its console lines printed. The job and
// the result are deleted when the run object goes away, whatever happened.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// Why a driver has no result: the user stopped the run, or the reason to tell the user.
struct ToolFailure {
  bool stopped = false;
  std::string why;  // empty when stopped
};

// The wait window of a run: the caller's when one is open (it then stays, and the run can be
// stopped only when that window offers it), else its own, which offers to stop, up while the
// object lives.
class ToolWaitWindow {
 public:
  explicit ToolWaitWindow(const std::string& waiting);
  ~ToolWaitWindow();
  ToolWaitWindow(const ToolWaitWindow&) = delete;
  ToolWaitWindow& operator=(const ToolWaitWindow&) = delete;
  // False once the user asked the window to stop (a click, or its close request).
  bool goon() const;

 private:
  hg::Handle h_ = 0;
  bool own_ = false;
};

class ToolJob {
 public:
  // A run whose job file will be "<prefix><pid>_<n>" in the run's temporary folder and its
  // result "<job><extension>"; nothing is made yet.
  ToolJob(const std::string& prefix, const std::string& extension);
  ~ToolJob();
  ToolJob(const ToolJob&) = delete;
  ToolJob& operator=(const ToolJob&) = delete;

  // The result file of a run that ended well (empty before a run).
  const std::filesystem::path& result() const { return result_; }

  // Names the job file, has `write` write it (false when it could not, with the system's reason
  // in errno; the failure names the file and that reason) and runs the tool
  // `name` of the exec/ folder with the job path and `options`. The run's temporary folder is
  // made by the first run that needs it: a folder that cannot be made fails the run, with the
  // folder and the system's reason, as a tool that cannot be started does. The wait window of
  // the caller (tag "WaitBar2" or "WaitBar") is used when one is open, else one showing
  // `waiting` and offering to stop is up for the run; a stop asked in a window that offers it
  // kills the tool, and a stop already asked skips the run. With `waiting` empty no wait window is
  // shown (a short run repeated at every step of a drag). The job file is deleted as soon as the
  // tool has ended. nullopt when the tool ended with status 0; otherwise the failure gives the
  // status and the reason the tool wrote (tools::failure_text): a result it could not write is
  // named with the system's reason.
  std::optional<ToolFailure> run(
      const std::string& name, const std::vector<std::string>& options, const std::string& waiting,
      const std::function<bool(const std::filesystem::path& job)>& write);

 private:
  std::string prefix_, extension_;
  std::filesystem::path job_, result_;
};

}  // namespace gn
