// Test helper for the run folders of ended programs: makes its run folder (rt::sys::temp_dir)
// with a file in it, writes "folder <path>" and waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/runtime/sys.hpp"

int main() {
  const std::filesystem::path& dir = rt::sys::temp_dir();
  std::ofstream(dir / "job") << "job";
  std::printf("folder %s\n", dir.c_str());
  std::fflush(stdout);
  for (;;) ::pause();
}
