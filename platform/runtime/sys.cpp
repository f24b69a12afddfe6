#include "platform/runtime/sys.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/readfile.hpp"

namespace fs = std::filesystem;

namespace rt::sys {

std::optional<std::string> getenv_opt(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::string getenv(const std::string& name, std::string_view fallback) {
  return getenv_opt(name).value_or(std::string(fallback));
}

void setenv(const std::string& name, const std::string& value) {
  if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos)
    throw RuntimeError("setenv: invalid variable name \"" + name + "\"");
  if (::setenv(name.c_str(), value.c_str(), 1) != 0)
    throw RuntimeError("setenv: cannot set " + name + ": " + std::strerror(errno));
}

void unsetenv(const std::string& name) {
  ::unsetenv(name.c_str());
}

void open_standard_descriptors() noexcept {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower ones are open: open gives the lowest free number, this one. Not close-on-exec:
    // the programs we start get it as theirs.
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null > fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

namespace {

// The text of a small file of the system (in /proc, /sys) read into `buf`, without allocating
// memory; empty when it cannot be read.
std::string_view small_file(const char* path, char* buf, std::size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t n = 0;
  for (ssize_t got; n < size && (got = ::read(fd, buf + n, size - n)) > 0;)
    n += static_cast<std::size_t>(got);
  ::close(fd);
  return {buf, n};
}

// Writes all of data at fd's position; false on any error or short write.
bool write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = EIO;  // no byte taken and no reason given
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Where the line of `text` that starts with `key` goes on after it; npos when none does.
std::size_t after_line_start(std::string_view text, std::string_view key) {
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1))
    if (at == 0 || text[at - 1] == '\n') return at + key.size();
  return std::string_view::npos;
}

// The number that follows `key` at the start of a line of `text` (at `text`'s start when `key`
// is empty); nullopt when there is none ("max" is no number).
std::optional<std::uint64_t> number_after(std::string_view text, std::string_view key) {
  std::size_t at = key.empty() ? 0 : after_line_start(text, key);
  if (at == std::string_view::npos) return std::nullopt;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at == text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
  std::uint64_t n = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    n = n * 10 + std::uint64_t(text[at] - '0');
  return n;
}

}  // namespace

MemoryRoom memory_room() noexcept {
  // What the process holds: /proc/self/status gives its address space, data and resident
  // memory in kB.
  char status[8192];
  const std::string_view held = small_file("/proc/self/status", status, sizeof status);
  const auto bytes_of = [held](const char* key) {
    return number_after(held, key).value_or(0) << 10;
  };
  const std::uint64_t address = bytes_of("VmSize:"), data = bytes_of("VmData:"),
                      resident = bytes_of("VmRSS:");
  MemoryRoom room{~std::uint64_t(0), ~std::uint64_t(0)};
  const auto bound = [&room](std::uint64_t most, std::uint64_t used) {
    room.limit = std::min(room.limit, most);
    room.free = std::min(room.free, most > used ? most - used : 0);
  };
  bound(std::uint64_t(::sysconf(_SC_PHYS_PAGES)) * std::uint64_t(::sysconf(_SC_PAGE_SIZE)),
        resident);
  rlimit r{};
  if (::getrlimit(RLIMIT_DATA, &r) == 0 && r.rlim_cur != RLIM_INFINITY) bound(r.rlim_cur, data);
  if (::getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY) bound(r.rlim_cur, address);
  // The control group (version 2) of the process: "0::<path>" in /proc/self/cgroup.
  char groups[4096], path[4200], max[64];
  const std::string_view lines = small_file("/proc/self/cgroup", groups, sizeof groups);
  if (const std::size_t at = after_line_start(lines, "0::"); at != std::string_view::npos) {
    const std::string_view group = lines.substr(at, lines.find('\n', at) - at);
    std::snprintf(path, sizeof path, "/sys/fs/cgroup%.*s/memory.max", int(group.size()),
                  group.data());
    if (const auto most = number_after(small_file(path, max, sizeof max), ""))
      bound(*most, resident);
  }
  return room;
}

std::uint64_t memory_limit() {
  return memory_room().limit;
}

namespace {

constexpr std::string_view kRunPrefix = "gnomara-";
// The mark a run makes in its run folder as it makes the folder, and keeps locked for its whole
// life: a start removes a folder only when it carries this mark, of the text mark_text gives
// for that folder, and the mark's lock is free. A folder without it, whatever its name, is not
// a run folder of ours.
constexpr const char* kRunMark = ".gnomara-run";
constexpr std::string_view kRunMarkText =
    "A run folder of gnomara, removed once its program ends.\n";

// The mark's text for the run folder `name`, which is `folder` and lies in `in`: the fixed line,
// then the folder's name and where it lies (device and inode of it and of the folder holding
// it). The mark so holds for the folder it was made in alone: a copy (cp -r, cp -a) is another
// folder, and a folder moved or renamed lies elsewhere; neither is a run folder.
std::string mark_text(std::string_view name, const struct stat& folder, const struct stat& in) {
  return std::string(kRunMarkText) + "Folder " + std::string(name) + ", device " +
         std::to_string(folder.st_dev) + " inode " + std::to_string(folder.st_ino) +
         ", in the folder of device " + std::to_string(in.st_dev) + " inode " +
         std::to_string(in.st_ino) + ".\n";
}

// The folder run folders are made in: $TMPDIR when it names a folder, else /tmp.
std::string temp_base() {
  std::string base = getenv("TMPDIR");
  if (base.empty() || !fs::is_directory(base)) base = "/tmp";
  return base;
}

// Whether `name` has the shape mkdtemp gives a run folder: the prefix and six letters or digits.
// Only such folders are looked into for a run's mark; the name alone says nothing of whose the
// folder is (a user's "gnomara-models", another program's mktemp folder).
bool run_folder_name(std::string_view name) {
  if (name.size() != kRunPrefix.size() + 6 || !name.starts_with(kRunPrefix)) return false;
  return std::all_of(name.begin() + kRunPrefix.size(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// Whether the folder open as `fd` is the one `name` (in the folder open as `at`) names now.
bool still_named(int at, const char* name, int fd) {
  struct stat named{};
  struct stat open{};
  return ::fstatat(at, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
         S_ISDIR(named.st_mode) && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// The names in the folder open as `dir` ("." and ".." left out).
std::vector<std::string> entries_of(int dir) {
  std::vector<std::string> names;
  if (DIR* d = ::fdopendir(::dup(dir))) {
    while (const dirent* e = ::readdir(d)) {
      const std::string_view n = e->d_name;
      if (n != "." && n != "..") names.emplace_back(n);
    }
    ::closedir(d);
  }
  return names;
}

// Where a file lies: its file system, its mount where the system tells it (0 where it does not:
// the file system alone then), and the file's inode and type.
struct Place {
  std::uint64_t dev = 0, mount = 0, ino = 0;
  mode_t mode = 0;
};

// The place of `name` in the folder open as `at` (with AT_EMPTY_PATH and "", of `at` itself);
// a mount point gives the place of what is mounted on it.
std::optional<Place> place_of(int at, const char* name, int flags) {
  struct statx sx{};
  if (::statx(at, name, flags | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) != 0)
    return std::nullopt;
  Place p;
  p.dev = (std::uint64_t{sx.stx_dev_major} << 32) | sx.stx_dev_minor;
  if (sx.stx_mask & STATX_MNT_ID) p.mount = sx.stx_mnt_id;
  p.ino = sx.stx_ino;
  p.mode = sx.stx_mode;
  return p;
}

// Whether two places lie on one mount of one file system: a bind mount of a folder of the same
// file system differs by its mount alone.
bool same_mount(const Place& a, const Place& b) {
  return a.dev == b.dev && a.mount == b.mount;
}

// Removes everything inside the folder open as `dir`, never following a symbolic link (a link
// is removed, not what it names) and never leaving the folder's mount: an entry that lies on
// another (a file system or a bind mount mounted inside) is left with all it holds, and the
// folders that hold it stay. Then removes the folder `name` in the folder open as `at`, when
// that name still names it and it is empty.
void remove_folder(int at, const char* name, int dir) {
  const std::optional<Place> here = place_of(dir, "", AT_EMPTY_PATH);
  if (!here) return;
  for (const std::string& e : entries_of(dir)) {
    const std::optional<Place> entry = place_of(dir, e.c_str(), AT_SYMLINK_NOFOLLOW);
    if (!entry || !same_mount(*entry, *here)) continue;
    if (!S_ISDIR(entry->mode)) {
      ::unlinkat(dir, e.c_str(), 0);  // a name mounted on since is refused (EBUSY)
      continue;
    }
    const int sub = ::openat(dir, e.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) continue;
    // Mounted on between the look and the open: what was opened is not the folder looked at.
    const std::optional<Place> opened = place_of(sub, "", AT_EMPTY_PATH);
    if (opened && same_mount(*opened, *here) && opened->ino == entry->ino)
      remove_folder(dir, e.c_str(), sub);
    ::close(sub);
  }
  if (still_named(at, name, dir)) ::unlinkat(at, name, AT_REMOVEDIR);
}

// Marks the new run folder `name`, open as `dir`, as this run's: the mark is written and locked
// under another name, then renamed to its own, so that no start ever sees it unlocked. Returns
// the mark's descriptor, whose lock the run keeps; -1 when the folder could not be marked (a
// full disk, a file system without locks): it then stays unmarked, and no start removes it.
int make_mark(int dir, std::string_view name) {
  constexpr const char* kMaking = ".gnomara-run-making";
  struct stat folder{};
  struct stat in{};
  if (::fstat(dir, &folder) != 0 || ::fstatat(dir, "..", &in, 0) != 0) return -1;
  const std::string text = mark_text(name, folder, in);
  const int fd =
      ::openat(dir, kMaking, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return -1;
  if (write_all(fd, text.data(), text.size()) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::renameat(dir, kMaking, dir, kRunMark) == 0)
    return fd;
  ::unlinkat(dir, kMaking, 0);
  ::close(fd);
  return -1;
}

// The mark of the folder `name`, open as `dir`, in the folder open as `base`, open and locked,
// when the folder is the run folder of an ended run: the mark is a regular file of our user (not
// a link, nothing special) with one name, holding exactly the mark's text for this folder where
// it lies, and its lock is free. -1 otherwise.
int ended_run_mark(int base, std::string_view name, int dir) {
  struct stat folder{};
  struct stat in{};
  if (::fstat(dir, &folder) != 0 || ::fstat(base, &in) != 0) return -1;
  const std::string want = mark_text(name, folder, in);
  struct stat named{};
  if (::fstatat(dir, kRunMark, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
    return -1;
  const int fd = ::openat(dir, kRunMark, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st{};
  std::string text(want.size() + 1, '\0');
  const bool marked =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == named.st_dev &&
      st.st_ino == named.st_ino && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
      static_cast<std::size_t>(st.st_size) == want.size() &&
      ::pread(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(want.size()) &&
      std::string_view(text.data(), want.size()) == want;
  if (marked && ::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  ::close(fd);
  return -1;
}

// The private folder of this run, marked as a run folder (make_mark) as it is made. The mark's
// lock is held for as long as the run lives: a start removes only marked folders whose mark's
// lock it gets. Removed when the program ends normally, or by end_run.
class TempFolder {
 public:
  TempFolder() {
    const std::string base = temp_base();
    // The folder is locked too, as runs of versions before the mark locked theirs: their starts
    // remove a folder whose lock they get. One of them may take the new folder between mkdtemp
    // and the lock: the lock is taken, then the name is checked to still name the folder
    // locked, else another is made. A start of this version never takes an unmarked folder.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      std::string templ = (fs::path(base) / (std::string(kRunPrefix) + "XXXXXX")).string();
      if (::mkdtemp(templ.data()) == nullptr)
        throw RuntimeError("Cannot create a temporary folder in " + base + ": " +
                           std::strerror(errno));
      const int fd = ::open(templ.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0 && errno != ENOENT) {
        const int e = errno;
        ::rmdir(templ.c_str());
        throw RuntimeError("Cannot open the temporary folder " + templ + ": " + std::strerror(e));
      }
      if (fd < 0) continue;  // taken away before it was opened
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
      if (!still_named(AT_FDCWD, templ.c_str(), fd)) {
        ::close(fd);
        continue;
      }
      fd_ = fd;
      path_ = templ;
    }
    if (fd_ < 0) throw RuntimeError("Cannot create a temporary folder in " + base);
    mark_ = make_mark(fd_, path_.filename().string());
    owner_ = ::getpid();
    made() = this;
  }
  ~TempFolder() {
    remove();
    made() = nullptr;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

  // Removes the folder and its contents (once) and gives up its locks. A forked child never
  // removes its parent's folder.
  void remove() {
    if (::getpid() != owner_ || std::exchange(removed_, true)) return;
    remove_folder(AT_FDCWD, path_.c_str(), fd_);
    ::close(fd_);
    if (mark_ >= 0) ::close(mark_);
  }
  // The run's folder once made, else nullptr.
  static std::atomic<TempFolder*>& made() {
    static std::atomic<TempFolder*> folder{nullptr};
    return folder;
  }

 private:
  fs::path path_;
  int fd_ = -1;
  int mark_ = -1;  // the mark, locked; -1 when the folder could not be marked
  pid_t owner_ = 0;
  bool removed_ = false;
};

// Removes `name` (in the folder open as `base`) when it is the run folder of an ended run: a
// folder of our user (not a link) that carries a run's mark, made in this folder, whose lock is
// free. The mark stays locked until the folder is gone, so that no other start works on it
// meanwhile.
void remove_when_ended(int base, const char* name) {
  struct stat st{};
  if (::fstatat(base, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::geteuid())
    return;
  const int fd = ::openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat open{};
  if (::fstat(fd, &open) == 0 && open.st_uid == ::geteuid()) {
    const int mark = ended_run_mark(base, name, fd);
    if (mark >= 0) {
      remove_folder(base, name, fd);
      ::close(mark);
    }
  }
  ::close(fd);
}

}  // namespace

const fs::path& temp_dir() {
  static const TempFolder folder;
  return folder.path();
}

void remove_ended_runs() {
  const int base = ::open(temp_base().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base < 0) return;
  for (const std::string& name : entries_of(base))
    if (run_folder_name(name)) remove_when_ended(base, name.c_str());
  ::close(base);
}

fs::path temp_name(std::string_view prefix, std::string_view ext) {
  static std::atomic<unsigned long> counter{0};
  const fs::path& dir = temp_dir();
  for (;;) {
    const std::string name = std::string(prefix) + std::to_string(::getpid()) + "_" +
                             std::to_string(++counter) + std::string(ext);
    fs::path p = dir / name;
    std::error_code ec;
    if (!fs::exists(p, ec)) return p;
  }
}

bool delete_file(const fs::path& file) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(file, ec);
  if (ec || !fs::exists(st)) return false;
  if (fs::is_directory(st))
    throw RuntimeError("Cannot delete " + file.string() + ": it is a folder");
  const bool removed = fs::remove(file, ec);
  if (ec) throw RuntimeError("Cannot delete " + file.string() + ": " + ec.message());
  return removed;
}

namespace {

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The mode a new file gets: 0666 less the umask.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Gives the file open as `fd` the owner and group of `of` where this process may: the
// super-user may give any, a user only a group of its own (the owner is then left as it is).
void give_owner(int fd, const struct stat& of) {
  if (::fchown(fd, of.st_uid, of.st_gid) != 0)
    (void)::fchown(fd, static_cast<uid_t>(-1), of.st_gid);
}

// The file a save of `file` replaces: `file` itself, or the file a symbolic link names, through
// every link of a chain (a relative link read from the link's folder); nullopt for a loop of
// links. Replacing the link instead would leave the file it names as it was.
std::optional<fs::path> linked_file(const fs::path& file) {
  fs::path p = file;
  for (int hops = 0; hops < 40; ++hops) {  // the system's own bound on a chain of links
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) return p;
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return std::nullopt;
}

// Copies the whole of `from` into `to`, checking every read and every write. A failed read
// leaves its reason in `read_error` as well as in errno.
bool copy_all(int from, AtomicFile& to, int* read_error = nullptr) {
  std::vector<char> buf(1 << 20);
  off_t at = 0;
  for (;;) {
    const ssize_t r = ::pread(from, buf.data(), buf.size(), at);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      if (read_error) *read_error = errno;
      return false;
    }
    if (r == 0) return true;
    if (!to.write(std::string_view(buf.data(), static_cast<std::size_t>(r)))) return false;
    at += r;
  }
}

}  // namespace

AtomicFile::AtomicFile(const fs::path& file, std::optional<unsigned> new_mode) {
  const std::optional<fs::path> named = linked_file(file);
  if (!named) {
    failed(ELOOP);
    return;
  }
  file_ = *named;
  struct stat old{};
  const bool replaces = ::stat(file_.c_str(), &old) == 0;
  if (read_only_file(file_)) {
    failed(EACCES);
    return;
  }
  // The super-user passes this test for every file; a user, for the files it may write.
  if (replaces && ::access(file_.c_str(), W_OK) != 0) {
    failed(errno);
    return;
  }
  const fs::path folder = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
  // A name of its own, not the file's with a suffix: that would be longer than the longest
  // name the file system takes.
  std::string pattern = (folder / ".gnomara-save-XXXXXX").string();
  fd_ = ::mkstemp(pattern.data());
  if (fd_ < 0) {
    failed(errno);
    return;
  }
  temp_ = pattern;
  // mkstemp makes the file private and ours. A replaced file keeps its owner and group where we
  // may give them, then its mode (a change of owner clears the set-id bits); failures are
  // ignored (file systems without owners or modes).
  if (replaces) give_owner(fd_, old);
  (void)::fchmod(fd_, replaces ? old.st_mode & 07777 : new_mode.value_or(new_file_mode()));
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) {
    const int reason = errno;  // kept for the caller's message
    std::error_code ec;
    fs::remove(temp_, ec);
    errno = reason;
  }
}

bool AtomicFile::failed(int error) {
  if (error_ == 0) error_ = error;
  errno = error_;
  return false;
}

bool AtomicFile::write(std::string_view bytes) {
  if (fd_ < 0) return failed(EBADF);
  if (!write_all(fd_, bytes.data(), bytes.size())) return failed(errno);
  written_ += bytes.size();
  return true;
}

bool AtomicFile::commit() {
  if (fd_ < 0) return failed(EBADF);
  struct stat st{};
  int error = 0;
  if (::fsync(fd_) != 0 || ::fstat(fd_, &st) != 0)
    error = errno;
  else if (static_cast<std::uint64_t>(st.st_size) != written_)
    error = EIO;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return failed(error);
  std::error_code ec;
  fs::rename(temp_, file_, ec);
  if (ec) return failed(ec.value());
  temp_.clear();
  return true;
}

bool write_atomically(const fs::path& file, const std::function<bool(const fs::path&)>& write) {
  // The writer fills a file in memory: many writers do not report a write the disk refused.
  // Its bytes then go to the disk, where every write, the flush and the close are checked, and
  // only a complete copy replaces the file.
  Fd staged(::memfd_create("gnomara-save", MFD_CLOEXEC));
  if (staged.get() < 0) return false;
  errno = 0;  // a writer that fails without a reason of the system's leaves none
  if (!write(fs::path("/proc/self/fd") / std::to_string(staged.get()))) return false;
  AtomicFile out(file);
  return copy_all(staged.get(), out) && out.commit();
}

bool read_only_file(const fs::path& file) {
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  // The mode, not access(): the super-user may write any file, yet a file marked read-only
  // stays so; a file another user owns is not read-only for its mode.
  return fs::exists(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none;
}

std::string write_failure(const fs::path& file, int error) {
  if (error == EACCES && read_only_file(file)) return "the file " + file.string() + " is read-only";
  return "cannot write " + file.string() + ": " +
         (error != 0 ? std::strerror(error) : "the file was not written whole");
}

void copy_file(const fs::path& from, const fs::path& to) {
  const auto failed = [&](const std::string& why) { return CopyError(from, to, why, false); };
  // Only a regular file is copied: a pipe or a device is refused before anything waits on it.
  // A copy holds nothing of the file in memory: any size is copied, as far as the disk takes it.
  const RegularFile source(from, kAnySize);
  if (!source.is_open()) throw CopyError(from, to, source.why(), true);
  struct stat st{};
  const unsigned mode = ::fstat(source.fd(), &st) == 0 ? st.st_mode & 0777 : new_file_mode();
  // A file is not copied onto itself.
  if (struct stat target{};
      ::stat(to.c_str(), &target) == 0 && target.st_dev == st.st_dev && target.st_ino == st.st_ino)
    throw failed("they are the same file");
  int read_error = 0;
  AtomicFile out(to, mode);
  if (!copy_all(source.fd(), out, &read_error) || !out.commit()) {
    if (read_error != 0)
      throw failed("cannot read " + from.string() + ": " + std::strerror(read_error));
    throw failed(write_failure(to, errno));
  }
}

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

void make_dir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir))
    throw RuntimeError("Cannot create the folder " + dir.string() + ": " +
                       (ec ? ec.message() : std::string("a file of that name exists")));
}

namespace {

// How a program is started beside the argument vector and the folder.
struct StartMode {
  // An intermediate child starts the program and ends at once: the program is not our
  // child and never becomes a zombie.
  bool detached = false;
  // When >= 0 (not detached): the program's standard output and error go to this
  // descriptor, its input comes from /dev/null, it leads a process group of its own and it is
  // killed when the thread that starts it ends (a Child).
  int output_fd = -1;
};

// What a program started by launch() needs, all prepared before it starts (the child may not
// allocate: it runs in our memory), and where the child reports what failed.
struct Launch {
  enum Failure { kNone, kFolder, kStart };
  const char* path = nullptr;
  char* const* argv = nullptr;
  const char* dir = nullptr;  // nullptr: ours
  int input_fd = -1;          // with output_fd >= 0: its input
  int output_fd = -1;         // >= 0: its output and errors, and a process group of its own
  pid_t tied_to = 0;          // > 0: our pid; the program is killed when its starting thread ends
  const sigset_t* mask = nullptr;  // the signal mask it starts with
  Failure failure = kNone;
  int error = 0;
};

// `from` as descriptor `to` of the started program (kept open across exec).
bool move_fd(int from, int to) {
  if (from == to) return ::fcntl(to, F_SETFD, 0) == 0;
  return ::dup2(from, to) == to;
}

// The child of launch(), on a stack of its own in our memory while we wait for its exec: only
// calls that are safe after a fork, no allocation; a failure is written into the Launch.
[[noreturn]] void launch_failed(Launch& l, Launch::Failure failure) {
  l.error = errno;
  l.failure = failure;
  ::_exit(127);
}

int launch_child(void* arg) {
  Launch& l = *static_cast<Launch*>(arg);
  // A handler of ours would run in our memory: the program's caught signals get their default
  // actions now (exec would give them those), ignored ones stay ignored.
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction sa{};
    if (::sigaction(sig, nullptr, &sa) != 0 || sa.sa_handler == SIG_IGN ||
        sa.sa_handler == SIG_DFL)
      continue;
    sa = {};
    sa.sa_handler = SIG_DFL;
    ::sigaction(sig, &sa, nullptr);
  }
  if (l.tied_to > 0) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) launch_failed(l, Launch::kStart);
    // Our process may have ended before the tie was made: nothing would end the program then.
    if (::getppid() != l.tied_to) ::_exit(127);
  }
  if (l.output_fd >= 0 && (::setpgid(0, 0) != 0 || !move_fd(l.input_fd, STDIN_FILENO) ||
                           !move_fd(l.output_fd, STDOUT_FILENO) ||
                           !move_fd(l.output_fd, STDERR_FILENO)))
    launch_failed(l, Launch::kStart);
  if (l.dir && ::chdir(l.dir) != 0) launch_failed(l, Launch::kFolder);
  ::sigprocmask(SIG_SETMASK, l.mask, nullptr);
  ::execve(l.path, l.argv, environ);
  launch_failed(l, Launch::kStart);
}

// Collects `child`, which could not start the program at `path`, and gives the error to raise:
// `folder` names the working folder it could not enter, empty when the program itself failed.
RuntimeError failed_start(pid_t child, const std::string& path, const std::string& folder,
                          int error) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return RuntimeError("Cannot start " + path +
                      (folder.empty() ? std::string() : ": cannot enter the folder " + folder) +
                      ": " + std::strerror(error));
}

// Starts the program `l` describes as our child without copying our memory map: after a fork,
// every page of a large model's process that is written faults once more, until the child has
// started the program. The child shares our memory on a small stack of its own while this
// thread waits for its exec (clone with CLONE_VM and CLONE_VFORK, as posix_spawn does, which
// cannot tie the program to our life). Our signals are blocked meanwhile, so that no handler
// of ours runs in the child before it has set them back. Returns the program's pid.
pid_t launch(Launch& l) {
  constexpr std::size_t kStack = std::size_t{256} << 10;
  void* stack = ::mmap(nullptr, kStack, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED)
    throw RuntimeError("Cannot start " + std::string(l.path) + ": " + std::strerror(errno));
  sigset_t all, ours;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &ours);
  l.mask = &ours;
  const pid_t pid = ::clone(launch_child, static_cast<char*>(stack) + kStack,
                            CLONE_VM | CLONE_VFORK | SIGCHLD, &l);
  const int error = errno;
  ::pthread_sigmask(SIG_SETMASK, &ours, nullptr);
  ::munmap(stack, kStack);
  if (pid < 0)
    throw RuntimeError("Cannot start " + std::string(l.path) + ": " + std::strerror(error));
  if (l.failure != Launch::kNone)
    throw failed_start(pid, l.path, l.failure == Launch::kFolder ? l.dir : "", l.error);
  return pid;
}

// Starts the program at `path` as our child (launch). With `output_fd` >= 0 its output and
// errors go there, its input comes from /dev/null, it leads a process group of its own and it
// is tied to the thread starting it. A folder it cannot enter or a program it cannot start is
// an error.
pid_t spawn(const std::string& path, const std::vector<char*>& argv, const std::string& dir,
            int output_fd) {
  const Fd null_in(output_fd >= 0 ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1);
  if (output_fd >= 0 && null_in.get() < 0)
    throw RuntimeError(std::string("Cannot start a program: ") + std::strerror(errno));
  Launch l;
  l.path = path.c_str();
  l.argv = argv.data();
  l.dir = dir.empty() ? nullptr : dir.c_str();
  l.input_fd = null_in.get();
  l.output_fd = output_fd;
  l.tied_to = output_fd >= 0 ? ::getpid() : 0;
  return launch(l);
}

// Starts the program through an intermediate child that ends at once, so that the program is
// not our child and never becomes a zombie; hence a fork (what it opens is small beside a
// model). The program reports a failed chdir or exec through a close-on-exec pipe. Returns
// the intermediate child's pid.
pid_t start_detached(const std::string& path, const std::vector<char*>& argv,
                     const std::string& dir) {
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0)
    throw RuntimeError(std::string("Cannot start a program: ") + std::strerror(errno));
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int e = errno;
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    throw RuntimeError(std::string("Cannot start a program: ") + std::strerror(e));
  }
  if (pid == 0) {
    // Only async-signal-safe calls after the fork.
    ::close(pipefd[0]);
    const pid_t inner = ::fork();
    if (inner != 0) ::_exit(inner < 0 ? 127 : 0);
    int stage = 0;  // 0: chdir failed, 1: exec failed
    if (dir.empty() || ::chdir(dir.c_str()) == 0) {
      stage = 1;
      ::execv(path.c_str(), argv.data());
    }
    const int report[2] = {stage, errno};
    [[maybe_unused]] const ssize_t w = ::write(pipefd[1], report, sizeof report);
    ::_exit(127);
  }
  ::close(pipefd[1]);
  int report[2] = {0, 0};
  ssize_t got;
  do {
    got = ::read(pipefd[0], report, sizeof report);
  } while (got < 0 && errno == EINTR);
  ::close(pipefd[0]);
  if (got == static_cast<ssize_t>(sizeof report))
    throw failed_start(pid, path, report[0] == 0 ? dir : std::string(), report[1]);
  return pid;
}

// Starts exe with args in workdir without a shell; a folder it cannot enter or a program it
// cannot start is a clear error instead of an exit status. Returns the pid to wait for.
pid_t start(const fs::path& exe, const std::vector<std::string>& args, const fs::path& workdir,
            StartMode mode) {
  if (!exe.is_absolute())
    throw RuntimeError("Cannot start " + exe.string() + ": not an absolute path");
  std::error_code ec;
  if (!fs::is_regular_file(exe, ec) || ::access(exe.c_str(), X_OK) != 0)
    throw RuntimeError("Cannot start " + exe.string() + ": no such executable program");
  if (!workdir.empty() && !fs::is_directory(workdir, ec))
    throw RuntimeError("Cannot start " + exe.string() + ": the folder " + workdir.string() +
                       " does not exist");

  // Everything the child needs is prepared before it starts.
  const std::string path = exe.string();
  const std::string dir = workdir.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Our buffered output goes first, and is not written twice by the child.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  return mode.detached ? start_detached(path, argv, dir) : spawn(path, argv, dir, mode.output_fd);
}

int exit_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      throw RuntimeError(std::string("Waiting for a program failed: ") + std::strerror(errno));
  }
  return exit_status(status);
}

// The first executable `name` in the folders of PATH (looked up here, never by a shell).
fs::path find_in_path(std::string_view name) {
  const std::string path = getenv("PATH", "/usr/local/bin:/usr/bin:/bin");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    if (!dir.empty() && fs::path(dir).is_absolute()) {
      const fs::path candidate = fs::path(dir) / name;
      std::error_code ec;
      if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

int run_program(const fs::path& exe, const std::vector<std::string>& args,
                const fs::path& workdir) {
  return wait_for(start(exe, args, workdir, {}));
}

namespace {

// The programs that Children started and that have not been collected yet, for end_run. A
// program leaves the list before it is collected: once collected, its number may be another
// process's.
std::mutex& running_lock() {
  static std::mutex lock;
  return lock;
}
std::vector<pid_t>& running() {
  static std::vector<pid_t> pids;
  return pids;
}

// Kills a Child's program and every program of its group.
void kill_group(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
}

}  // namespace

Child::Child(const fs::path& exe, const std::vector<std::string>& args, const fs::path& workdir) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0)
    throw RuntimeError(std::string("Cannot start a program: ") + std::strerror(errno));
  try {
    pid_ = start(exe, args, workdir, {.output_fd = out[1]});
  } catch (...) {
    ::close(out[0]);
    ::close(out[1]);
    throw;
  }
  ::close(out[1]);
  fd_ = out[0];
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  const std::lock_guard<std::mutex> lock(running_lock());
  running().push_back(pid_);
}

Child::~Child() {
  if (!status_) stop();
  if (fd_ >= 0) ::close(fd_);
}

// Reads what the pipe holds, waiting up to timeout_ms for the first bytes; false once the
// pipe is closed (every writer has ended).
bool Child::read_output(int timeout_ms) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return true;
  char buf[4096];
  while (true) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      output_.append(buf, static_cast<std::size_t>(n));
      // Cut only when twice the kept size is reached: each byte is moved at most once.
      if (output_.size() >= 2 * kKeptOutput) drop_output();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    ::close(fd_);  // end of file, or an error that ends the reading
    fd_ = -1;
    return false;
  }
}

namespace {

// Where `text` is cut so that at most `keep` bytes of it remain: at the start of a line, unless
// its last line alone is longer than that.
std::size_t output_cut(const std::string& text, std::size_t keep) {
  if (text.size() <= keep) return 0;
  const std::size_t cut = text.size() - keep;
  if (text[cut - 1] == '\n') return cut;
  const std::size_t eol = text.find('\n', cut);
  return eol != std::string::npos && eol + 1 < text.size() ? eol + 1 : cut;
}

}  // namespace

void Child::drop_output() {
  const std::size_t cut = output_cut(output_, kKeptOutput);
  output_.erase(0, cut);
  dropped_ += cut;
}

std::string Child::output() const {
  const std::size_t cut = output_cut(output_, kKeptOutput);
  if (dropped_ + cut == 0) return output_;
  return "[The program wrote more than " + std::to_string(kKeptOutput >> 20) +
         " MiB of output: its first " + std::to_string(dropped_ + cut) +
         " bytes are left out, its last lines follow.]\n" + output_.substr(cut);
}

bool Child::reap(bool block) {
  if (status_) return true;
  // Waited for without being collected, so that it leaves the running list while its number
  // is still its own.
  siginfo_t info{};
  int r;
  do {
    r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
  } while (r < 0 && errno == EINTR);
  if (r == 0 && info.si_pid == 0) return false;  // still running
  {
    const std::lock_guard<std::mutex> lock(running_lock());
    std::erase(running(), pid_);
  }
  int status = 0;
  pid_t collected;
  do {
    collected = ::waitpid(pid_, &status, 0);
  } while (collected < 0 && errno == EINTR);
  status_ = r < 0 || collected < 0 ? -1 : exit_status(status);
  read_output(0);  // what it wrote before it ended; programs it left behind are not waited for
  return true;
}

std::optional<int> Child::poll(double seconds) {
  if (status_) return status_;
  const int ms = seconds > 0 ? static_cast<int>(std::min(seconds, 3600.0) * 1000) : 0;
  if (!read_output(ms) && ms > 0 && !reap(false)) {
    // Output closed but the program still runs: wait the rest of the time for its end.
    ::poll(nullptr, 0, ms);
  }
  reap(false);
  return status_;
}

int Child::wait() {
  while (!poll(0.2)) {
  }
  return *status_;
}

int Child::stop() {
  if (status_) return *status_;
  // The group is signalled before the program is reaped: its number cannot be reused by
  // another process group in between.
  kill_group(pid_);
  reap(true);
  return *status_;
}

void end_run() {
  {
    const std::lock_guard<std::mutex> lock(running_lock());
    for (const pid_t pid : running()) kill_group(pid);
  }
  if (TempFolder* folder = TempFolder::made()) folder->remove();
}

void open_with_desktop(const fs::path& file) {
  const fs::path opener = find_in_path("xdg-open");
  if (opener.empty())
    throw RuntimeError("Cannot open " + file.string() + ": xdg-open was not found");
  // Only the intermediate child is waited for.
  wait_for(start(opener, {fs::absolute(file).string()}, {}, {.detached = true}));
}

void bell() {
  std::fputc('\a', stderr);
  std::fflush(stderr);
}

}  // namespace rt::sys
