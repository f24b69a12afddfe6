// A save of a file that several programs share, as the saves of the configuration and the
// database are: under the save lock, the file read whole, a line added, the file written whole.
// For the tests that save one file from several programs at once: a save lost to another shows
// as a missing line.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/runtime/sys.hpp"

namespace rt::testing {

// Adds `line` to `file` (made when missing) under the save lock; whether it was saved (the
// reason on standard error otherwise).
inline bool save_line(const std::filesystem::path& file, const std::string& line) {
  const rt::sys::SaveLock lock(file);
  if (!lock.held()) {
    std::fprintf(stderr, "%s\n", lock.why().c_str());
    return false;
  }
  std::ostringstream text;
  if (std::ifstream in{file, std::ios::binary}) text << in.rdbuf();
  rt::sys::AtomicFile out(file);
  return out.write(text.str() + line + "\n") && out.commit();
}

}  // namespace rt::testing
