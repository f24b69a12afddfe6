// Preloaded into a program (LD_PRELOAD), gives its flock the rule of a file system that makes
// flock a lock of the whole file's bytes, as the NFS client of Linux does: an exclusive lock is
// taken only on a descriptor open for writing, and refused with EBADF on one open for reading
// alone. Everything else goes to the system's flock.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

extern "C" int flock(int fd, int operation) noexcept {
  using Flock = int (*)(int, int);
  static const Flock system_flock = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
  if ((operation & LOCK_EX) != 0) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
      errno = EBADF;
      return -1;
    }
  }
  return system_flock(fd, operation);
}
