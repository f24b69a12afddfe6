// GNU Octave as an independent reader of the files the program writes: where octave-cli is,
// and a script run in a folder that reports what it read in "out.txt".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/runtime/sys.hpp"

namespace gn::testing {

inline std::filesystem::path octave() {
  for (const char* p : {"/usr/bin/octave-cli", "/usr/local/bin/octave-cli"})
    if (std::filesystem::exists(p)) return p;
  return {};
}

// Runs the script `body` in dir; returns what it wrote to "out.txt".
inline std::string runoctave(const std::filesystem::path& dir, const std::string& body) {
  std::ofstream(dir / "check.m") << body;
  const int rc = rt::sys::run_program(
      octave(), {"--no-gui", "--norc", "--quiet", "--no-window-system", (dir / "check.m").string()},
      dir);
  EXPECT_EQ(rc, 0) << "octave-cli failed";
  std::stringstream ss;
  ss << std::ifstream(dir / "out.txt").rdbuf();
  return ss.str();
}

}  // namespace gn::testing
