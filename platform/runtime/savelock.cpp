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

using detail::Fd;
using detail::fresh_name;
using detail::give_owner;
using detail::kNotRegularError;
using detail::linked_file;
using detail::proc_name;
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

// The permission bits of the lock file of a file whose status is `file`, the lock file being of
// the group `group`: every user who may write the file may open it for reading and writing,
// whatever the umask of the user that made it. Its owner always may; its group as the file's
// group may the file, where it is the file's group (its members are others to the file
// otherwise); others as they may the file. Reading and writing only.
mode_t lock_mode(const struct stat& file, gid_t group) {
  const mode_t others = file.st_mode & 0006;
  return 0600 | (group == file.st_gid ? file.st_mode & 0060 : others << 3) | others;
}

// Gives the lock file open as `fd` (ours: made now, or of our own) what lets every user who may
// write `file` lock it: the file's group where we may give it, and lock_mode. A lock file `made`
// now also gets the file's owner where we may give it (a lock file the super-user makes beside a
// user's file is that user's). Where `file` is missing (its first save), the lock file keeps what
// its folder gave it as it was made, as the file will be given (the umask, or the folder's default
// ACL in its place), and its owner may read and write it whatever the umask.
void share_lock_file(int fd, const fs::path& file, bool made) {
  struct stat st {};
  const bool exists = ::stat(file.c_str(), &st) == 0;
  if (exists && made) give_owner(fd, st);
  struct stat lock {};
  if (::fstat(fd, &lock) != 0) return;
  if (exists && lock.st_gid != st.st_gid && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0)
    lock.st_gid = st.st_gid;
  const mode_t mode = exists ? lock_mode(st, lock.st_gid) : (lock.st_mode & 07777) | 0600;
  if ((lock.st_mode & 07777) != mode) (void)::fchmod(fd, mode);
}

// Makes the lock file open as `fd` ready for the saves of `file`: shared, and marked with its
// line.
void ready_lock_file(int fd, const fs::path& file) {
  share_lock_file(fd, file, true);
  (void)write_all(fd, kLockText.data(), kLockText.size());
}

// Gives the nameless file open as `fd` the name `lock`: through /proc, or without /proc through
// the descriptor itself, which the super-user may. False, errno set, when it cannot (EEXIST:
// another save made the lock file meanwhile).
bool link_nameless(int fd, const fs::path& lock) {
  if (const std::optional<fs::path> open_file = proc_name(fd))
    return ::linkat(AT_FDCWD, open_file->c_str(), AT_FDCWD, lock.c_str(), AT_SYMLINK_FOLLOW) == 0;
  return ::linkat(fd, "", AT_FDCWD, lock.c_str(), AT_EMPTY_PATH) == 0;
}

// Gives the lock file made under the name `made` the name `lock` without replacing one another
// save made meanwhile (false, errno EEXIST): a hard link (NFS knows no rename that replaces
// nothing), or, on a file system without hard links, a rename that replaces nothing. The name
// `made` goes either way. False with errno EINVAL where the file system has neither (exFAT).
bool link_made(const fs::path& made, const fs::path& lock) {
  bool named = ::link(made.c_str(), lock.c_str()) == 0;
  if (!named && (errno == EPERM || errno == EOPNOTSUPP))
    named = ::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, lock.c_str(), RENAME_NOREPLACE) == 0;
  const int reason = errno;
  ::unlink(made.c_str());  // gone already after a rename
  errno = reason;
  return named;
}

// The ways make_lock_file makes the lock file `lock` of `file`, each with mode 0666, so that the
// system gives it what the folder gives a new file (the umask, or its default ACL), and each
// readying it (ready_lock_file) before it has its name, or where it cannot, as soon as it has.
// 0 when made, else the errno why not (EEXIST: another save made it meanwhile).

// Nameless in its folder (O_TMPFILE), then linked to its name.
int make_nameless(const fs::path& lock, const fs::path& file) {
  const Fd fd(::open(lock.parent_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  if (fd.get() < 0) return errno;
  ready_lock_file(fd.get(), file);
  return link_nameless(fd.get(), lock) ? 0 : errno;
}

// Under a name of its own in its folder (".gnomara-save-<pid>-<n>"), then linked or renamed to
// its name (link_made).
int make_and_link(const fs::path& lock, const fs::path& file) {
  const fs::path folder = lock.parent_path();
  int made_fd = -1;
  const std::string made = fresh_name([&](const std::string& name) {
    made_fd = ::open((folder / name).c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
    return made_fd >= 0;
  });
  if (made.empty()) return errno;
  const Fd fd(made_fd);
  ready_lock_file(fd.get(), file);
  return link_made(folder / made, lock) ? 0 : errno;
}

// By its name (O_EXCL), readied there.
int make_by_name(const fs::path& lock, const fs::path& file) {
  const Fd fd(::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666));
  if (fd.get() < 0) return errno;
  ready_lock_file(fd.get(), file);
  return 0;
}

// Makes the lock file `lock` of `file`, ready before it takes its name wherever the file system
// can name a file without replacing one, so that no other save finds it half made: nameless
// where it can be named so, else under a name of its own (NFS, or no /proc for a user). Where
// neither a link nor a rename that replaces nothing exists (exFAT), by its name: a save that
// meets it before it is readied and may not open it waits for it (open_refused). 0 when made,
// else the errno why not (EEXIST: another save made it meanwhile). It is not locked through the
// descriptor it was made with, which may be open on another name of it: on file systems that
// give each name of a file a node of its own (bindfs, ntfs-3g), a lock taken through one name
// keeps out no one who opens the file by another. Its saves open it again by its name.
int make_lock_file(const fs::path& lock, const fs::path& file) {
  if (const int error = make_nameless(lock, file); error == 0 || error == EEXIST) return error;
  const int error = make_and_link(lock, file);
  return error == EINVAL ? make_by_name(lock, file) : error;
}

// Whether this user may replace `file` with a save (AtomicFile's test): missing, or writable.
bool may_save(const fs::path& file) {
  return ::access(file.c_str(), W_OK) == 0 || errno == ENOENT;
}

// The lock file as it was opened.
struct LockFile {
  int fd = -1;
  bool writable = true;     // open for reading and writing
  int error = 0;            // not open: the reason to name, 0 for a save that goes on unlocked
  bool made = false;        // now, by this save or another: to be opened by its name
  bool being_made = false;  // by another save, which has not readied it yet: to be waited for
};

// A lock file that may not be opened for writing, the open's `error` (EACCES, EPERM), while the
// save `may_wait` for another.
LockFile open_refused(const fs::path& lock, int error, bool may_wait) {
  struct stat st {};
  // A folder this user may not enter: no save of ours can write there either.
  if (::lstat(lock.c_str(), &st) != 0) return {};
  // Empty: its maker made it by its name and has not readied it yet (make_lock_file).
  const bool ready = st.st_size > 0;
  if (!ready && may_wait) return {.being_made = true};
  // The user's own, made unreadable or unwritable by hand: named, for the user to mend it.
  if (st.st_uid == ::geteuid()) return {.error = error};
  // Another user's, which this user cannot mend (one the super-user made beside a shared file,
  // say): locked through a descriptor open for reading where this user may read it, and left
  // alone otherwise, unless its maker never readied it (it ended first): that one is named.
  LockFile f{.fd = ::open(lock.c_str(), O_RDONLY | kOpenFlags), .writable = false};
  if (f.fd < 0 && !ready) f.error = errno;
  return f;
}

// Opens the lock file `lock` of `file` by its name, for reading and writing (a file system that
// makes flock a lock of the file's bytes, NFS, takes an exclusive one only on a descriptor open
// for writing), making it when it is missing; `may_wait` for another save that makes it.
LockFile open_lock_file(const fs::path& lock, const fs::path& file, bool may_wait) {
  LockFile f{.fd = ::open(lock.c_str(), O_RDWR | kOpenFlags)};
  if (f.fd < 0 && errno == ENOENT) {
    // Made only by a user that may save the file: one that may not could shut its writers out,
    // and its save fails all the same.
    if (!may_save(file)) return {};
    const int error = make_lock_file(lock, file);
    if (error == 0 || error == EEXIST) return {.made = true};
    return {};  // the folder takes no new file: no save can replace the file there
  }
  if (f.fd < 0 && (errno == EACCES || errno == EPERM)) f = open_refused(lock, errno, may_wait);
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
  // Our own, made before (by an earlier version, under another umask, before the file's mode
  // changed): shared anew.
  if (f.writable && st.st_uid == ::geteuid()) share_lock_file(f.fd, file, false);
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
    const LockFile f = open_lock_file(lock, named, std::chrono::steady_clock::now() < end);
    if (f.made) continue;  // opened by its name, as every save opens it
    if (f.being_made) {    // looked at again shortly, within the wait
      ::poll(nullptr, 0, 10);
      continue;
    }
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
