// Test support: environment variables changed for one test and restored after it (the
// tests of one program share one process), and a private scratch folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/sys.hpp"

namespace gn::testing {

class EnvGuard {
 public:
  EnvGuard() = default;
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        rt::sys::setenv(it->first, *it->second);
      else
        rt::sys::unsetenv(it->first);
    }
  }
  EnvGuard& set(const std::string& name, const std::string& value) {
    remember(name);
    rt::sys::setenv(name, value);
    return *this;
  }
  EnvGuard& unset(const std::string& name) {
    remember(name);
    rt::sys::unsetenv(name);
    return *this;
  }

 private:
  void remember(const std::string& name) { saved_.emplace_back(name, rt::sys::getenv_opt(name)); }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fresh folder under the run's private temporary folder, removed with its contents.
class ScratchDir {
 public:
  ScratchDir() : path_(rt::sys::temp_name("scratch")) {
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace gn::testing
