// The lock that keeps the saves of one file apart, across programs.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/runtime/readfile.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_detail.hpp"

namespace fs = std::filesystem;

namespace rt::sys {

using detail::give_owner;
using detail::linked_file;
using detail::write_all;

namespace {

// The longest a SaveLock waits, in seconds.
std::atomic<double>& lock_wait() {
  static std::atomic<double> seconds{5};
  return seconds;
}

constexpr std::string_view kLockSuffix = ".gnomara-lock";
constexpr std::string_view kLockText =
    "A lock of gnomara: its saves of the file this one is named after wait here for each other.\n";

// The lock file of the saves of the file `named` (a link already followed): beside it,
// ".<name>.gnomara-lock", or, for a name too long for that, a name made of a hash of it
// (FNV-1a, the same in every build).
fs::path lock_file_of(const fs::path& named) {
  const fs::path folder = named.has_parent_path() ? named.parent_path() : fs::path(".");
  const std::string name = named.filename().string();
  long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  if (name.size() + 1 + kLockSuffix.size() <= static_cast<std::size_t>(longest))
    return folder / ("." + name + std::string(kLockSuffix));
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return folder / (std::string(kLockSuffix) + "-" + hex);
}

// Makes the lock file `lock` of `file`, marked with its line, with the owner and group of
// `file` where we may give them (a lock file the super-user made stays open to the file's
// user). Its descriptor; -1 with errno set when it could not be made.
int make_lock_file(const fs::path& lock, const fs::path& file) {
  const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st{};
  if (::stat(file.c_str(), &st) == 0) give_owner(fd, st);
  (void)write_all(fd, kLockText.data(), kLockText.size());
  return fd;
}

// Whether `fd` is open on the file `path` names now.
bool names(const fs::path& path, int fd) {
  struct stat named{};
  struct stat open{};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace

double save_lock_wait() {
  return lock_wait().load();
}

void set_save_lock_wait(double seconds) {
  lock_wait().store(seconds);
}

SaveLock::SaveLock(const fs::path& file) {
  const fs::path named = linked_file(file).value_or(file);
  const fs::path lock = lock_file_of(named);
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(save_lock_wait());
  for (;;) {
    int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = make_lock_file(lock, named);
      if (fd < 0 && errno == EEXIST) continue;  // made by another save meanwhile
      if (fd < 0) return;  // the folder takes no new file: no save can replace the file there
    }
    // A folder this user may not enter (no save of ours can write there either), or a lock file
    // of another user's it may not read: the save goes on unlocked, and fails with its own
    // reason where it cannot write.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == ENOTDIR)) return;
    struct stat st{};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
      ::close(fd);
      fd = -1;
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    if (fd < 0) {
      why_ = "cannot use the lock file " + lock.string() + " of " + file.string() + ": " +
             (errno == EINVAL ? std::string(kNotRegularFile) : std::strerror(errno));
      return;
    }
    bool locked = true;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {
        // A file system without locks: the save goes on unlocked, as saves went before.
        locked = false;
        break;
      }
      if (std::chrono::steady_clock::now() >= end) {
        ::close(fd);
        why_ = "the file " + file.string() + " is being saved by another program";
        return;
      }
      ::poll(nullptr, 0, 10);
    }
    // The lock file taken away or replaced meanwhile (by hand): its lock keeps nothing apart.
    if (!locked || names(lock, fd)) {
      fd_ = locked ? fd : -1;
      if (!locked) ::close(fd);
      return;
    }
    ::close(fd);
  }
}

SaveLock::~SaveLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace rt::sys
