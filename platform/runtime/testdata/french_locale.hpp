// Test helper: switches the process to a French locale (comma decimal separator, French
// month names) for the lifetime of the guard. When the system has no such locale, one is
// compiled once with localedef into a private folder and found through LOCPATH.
#pragma once

#include <clocale>
#include <filesystem>
#include <string>

#include "platform/runtime/sys.hpp"

namespace rt::testing {

class FrenchLocale {
 public:
  FrenchLocale() {
    active_ = set_any();
    if (!active_ && generate()) active_ = set_any();
  }
  ~FrenchLocale() { std::setlocale(LC_ALL, "C"); }
  FrenchLocale(const FrenchLocale&) = delete;
  FrenchLocale& operator=(const FrenchLocale&) = delete;
  bool active() const { return active_; }

 private:
  static bool set_any() {
    for (const char* name : {"fr_FR.UTF-8", "fr_FR.utf8", "fr_FR"})
      if (std::setlocale(LC_ALL, name) != nullptr) return true;
    return false;
  }
  static bool generate() {
    static const bool made = [] {
      const std::filesystem::path localedef = "/usr/bin/localedef";
      if (!std::filesystem::exists(localedef)) return false;
      const std::filesystem::path dir = rt::sys::temp_dir() / "locales";
      rt::sys::make_dir(dir);
      try {
        rt::sys::run_program(localedef,
                             {"-i", "fr_FR", "-f", "UTF-8", (dir / "fr_FR.UTF-8").string()}, dir);
      } catch (const std::exception&) {
        return false;
      }
      rt::sys::setenv("LOCPATH", dir.string());
      return std::filesystem::exists(dir / "fr_FR.UTF-8" / "LC_NUMERIC");
    }();
    return made;
  }
  bool active_ = false;
};

}  // namespace rt::testing
