// How the map drivers run a console tool: the job file in the private temporary folder, the
// tool started from the install's exec/ folder by absolute path with an argument vector while
// a wait window with a Stop button is up, its console lines printed. The job and the result
// are deleted when the run object goes away, whatever happened.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gn {

// Why a driver has no values: the user stopped the run, or the reason to tell the user.
struct MapFailure {
  bool stopped = false;
  std::string why;  // empty when stopped
};

class MapToolRun {
 public:
  // Names a fresh job file ("<job>") and its result ("<job>.maps"); nothing is created yet.
  explicit MapToolRun(const std::string& prefix);
  ~MapToolRun();
  MapToolRun(const MapToolRun&) = delete;
  MapToolRun& operator=(const MapToolRun&) = delete;

  const std::filesystem::path& job() const { return job_; }
  const std::filesystem::path& result() const { return result_; }

  // Runs the tool `name` of the exec/ folder with the job path and `options`. The wait
  // window of the caller (tag "WaitBar2") is used when one is open, else one is shown for
  // the run; its Stop kills the tool, and a Stop already asked skips the run. The job file
  // is deleted as soon as the tool has ended. nullopt when the tool ended with status 0.
  std::optional<MapFailure> run(const std::string& name, const std::vector<std::string>& options);

 private:
  std::filesystem::path job_, result_;
};

}  // namespace gn
