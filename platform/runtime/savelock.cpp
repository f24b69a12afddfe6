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
using detail::kNotRegularError;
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

// The flags every open of a lock file takes: whatever stands in its place is neither followed
// (a link) nor waited on (a pipe).
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Makes the lock file `lock` of `file`, marked with its line, with the owner and group of
// `file` where we may give them (a lock file the super-user made stays open to the file's
// user). Its descriptor, open for reading and writing; -1 with errno set when it could not be
// made.
int make_lock_file(const fs::path& lock, const fs::path& file) {
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) give_owner(fd, st);
  (void)write_all(fd, kLockText.data(), kLockText.size());
  return fd;
}

// The lock file as it was opened.
struct LockFile {
  int fd = -1;
  bool writable = true;         // open for reading and writing
  int error = 0;                // not open: the reason to name, 0 for a save that goes on unlocked
  bool made_meanwhile = false;  // by another save, between our open and our making it
};

// A lock file that may not be opened for writing, the open's `error` (EACCES, EPERM).
LockFile open_refused(const fs::path& lock, int error) {
  struct stat st {};
  // A folder this user may not enter: no save of ours can write there either.
  if (::lstat(lock.c_str(), &st) != 0) return {};
  // The user's own, made unreadable or unwritable by hand: named, for the user to mend it.
  if (st.st_uid == ::geteuid()) return {.error = error};
  // Another user's, which this user cannot mend (one the super-user made beside a shared file,
  // say): locked through a descriptor open for reading where this user may read it, and left
  // alone otherwise.
  return {.fd = ::open(lock.c_str(), O_RDONLY | kOpenFlags), .writable = false};
}

// Opens the lock file `lock` of `file` for reading and writing, making it when it is missing:
// a file system that makes flock a lock of the file's bytes (NFS) takes an exclusive one only on
// a descriptor open for writing.
LockFile open_lock_file(const fs::path& lock, const fs::path& file) {
  LockFile f{.fd = ::open(lock.c_str(), O_RDWR | kOpenFlags)};
  if (f.fd < 0 && errno == ENOENT) {
    f.fd = make_lock_file(lock, file);
    if (f.fd < 0 && errno == EEXIST) return {.made_meanwhile = true};
    if (f.fd < 0) return {};  // the folder takes no new file: no save can replace the file there
  }
  if (f.fd < 0 && (errno == EACCES || errno == EPERM)) f = open_refused(lock, errno);
  // A path through something that is no folder, or a file system that takes no writes: no save
  // can replace the file there either.
  else if (f.fd < 0 && (errno == ENOTDIR || errno == EROFS))
    return {};
  else if (f.fd < 0)
    return {.error = errno};
  if (f.fd < 0) return f;
  struct stat st {};
  if (::fstat(f.fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(f.fd);
    return {.error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularError};
  }
  return f;
}

// Whether a refusal of flock says that the file system keeps no locks: its own "not supported"
// answers (EOPNOTSUPP is ENOTSUP on Linux). EINVAL is one of them too: flock gives it otherwise
// for an operation it does not know, and an exclusive lock without waiting is no such one.
bool keeps_no_locks(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

enum class Taken { kHeld, kBusy, kUnlocked, kFailed };

// Takes the lock of `f`, waiting for another holder until `end`. kUnlocked where the file system
// keeps no locks, or none for a descriptor open for reading alone (EBADF, NFS) where this user
// may not open another user's lock file for writing; kFailed, errno set, on any other refusal.
Taken take_lock(const LockFile& f, auto end) {
  while (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (keeps_no_locks(errno) || (!f.writable && errno == EBADF)) return Taken::kUnlocked;
    if (errno != EWOULDBLOCK) return Taken::kFailed;
    if (std::chrono::steady_clock::now() >= end) return Taken::kBusy;
    ::poll(nullptr, 0, 10);
  }
  return Taken::kHeld;
}

// Whether `fd` is open on the file `path` names now.
bool names(const fs::path& path, int fd) {
  struct stat named {};
  struct stat open {};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Why the lock file `lock` of `file` cannot be used, for the `error` that refused it.
std::string cannot_use(const fs::path& lock, const fs::path& file, int error) {
  return "cannot use the lock file " + lock.string() + " of " + file.string() + ": " +
         (error == kNotRegularError ? std::string(kNotRegularFile) : std::strerror(error));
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
    const LockFile f = open_lock_file(lock, named);
    if (f.made_meanwhile) continue;
    if (f.fd < 0) {
      if (f.error != 0) why_ = cannot_use(lock, file, f.error);
      return;
    }
    const Taken taken = take_lock(f, end);
    const int error = errno;
    // The lock file taken away or replaced meanwhile (by hand): its lock keeps nothing apart.
    if (taken == Taken::kHeld && names(lock, f.fd)) {
      fd_ = f.fd;
      return;
    }
    ::close(f.fd);
    if (taken == Taken::kHeld) continue;
    // kUnlocked: the save goes on unlocked, as saves went before.
    if (taken == Taken::kBusy)
      why_ = "the file " + file.string() + " is being saved by another program";
    if (taken == Taken::kFailed) why_ = cannot_use(lock, file, error);
    return;
  }
}

SaveLock::~SaveLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace rt::sys
