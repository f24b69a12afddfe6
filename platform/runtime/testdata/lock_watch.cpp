// Preloaded into a program (LD_PRELOAD), watches the lock file named by GN_WATCHED_LOCK being
// made: when the line that marks a lock file is written into a file that already bears that
// name, another save could have met it half made (not yet shared, not yet marked), and the
// program ends at once with status 4. Everything else goes to the system's write.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern "C" ssize_t write(int fd, const void* data, size_t n) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write system_write = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
  static const char* const watched = std::getenv("GN_WATCHED_LOCK");
  constexpr char kMark[] = "A lock of gnomara";
  if (watched != nullptr && n >= sizeof kMark - 1 &&
      std::memcmp(data, kMark, sizeof kMark - 1) == 0) {
    struct stat named {};
    struct stat written {};
    if (::stat(watched, &named) == 0 && ::fstat(fd, &written) == 0 &&
        named.st_dev == written.st_dev && named.st_ino == written.st_ino)
      ::_exit(4);
  }
  return system_write(fd, data, n);
}
