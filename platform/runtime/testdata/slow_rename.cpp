// Preloaded into a program (LD_PRELOAD), makes its renames slow, as a busy or network disk makes
// them: a rename first makes the file GN_RENAMING (empty), then waits until the file GN_RENAME_GO
// exists, for at most 10 s, and only then renames. Everything else goes to the system.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

void wait_for_the_go() {
  const char* const renaming = std::getenv("GN_RENAMING");
  const char* const go = std::getenv("GN_RENAME_GO");
  if (renaming == nullptr || go == nullptr) return;
  const int made = ::open(renaming, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (made >= 0) ::close(made);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::access(go, F_OK) != 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

extern "C" int renameat(int from_folder, const char* from, int to_folder, const char* to) noexcept {
  using Renameat = int (*)(int, const char*, int, const char*);
  static const Renameat system_renameat =
      reinterpret_cast<Renameat>(::dlsym(RTLD_NEXT, "renameat"));
  wait_for_the_go();
  return system_renameat(from_folder, from, to_folder, to);
}
