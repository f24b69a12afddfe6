// This run's private temporary folder, its mark, and the sweep of the folders that ended runs
// left behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_detail.hpp"

namespace fs = std::filesystem;

namespace rt::sys {

using detail::write_all;

namespace {

constexpr std::string_view kRunPrefix = "gnomara-";
// The mark a run makes in its run folder as it makes the folder, and keeps locked for its whole
// life: a start removes a folder only when it carries this mark, of the text mark_text gives
// for that folder, and the mark's lock is free. A folder without it, whatever its name, is not
// a run folder of ours.
constexpr const char* kRunMark = ".gnomara-run";
constexpr std::string_view kRunMarkText =
    "A run folder of gnomara, removed once its program ends.\n";

// When the folder open as `dir` was made ("<seconds>.<nanoseconds>"), empty where its file system
// does not tell; nullopt when the folder cannot be looked at.
std::optional<std::string> birth_of(int dir) {
  struct statx sx{};
  if (::statx(dir, "", AT_EMPTY_PATH, STATX_BTIME, &sx) != 0) return std::nullopt;
  if (!(sx.stx_mask & STATX_BTIME)) return std::string();
  char nanoseconds[16];
  std::snprintf(nanoseconds, sizeof nanoseconds, "%09u", unsigned{sx.stx_btime.tv_nsec});
  return std::to_string(sx.stx_btime.tv_sec) + "." + nanoseconds;
}

// The mark's text for the run folder `name`, open as `dir`, which lies in `in`: the fixed line,
// then the folder's name and where it lies (device and inode of it and of the folder holding
// it), and when it was made where its file system tells. The mark so holds for the folder it
// was made in alone: a copy (cp -r, cp -a) is another folder, and a folder moved or renamed lies
// elsewhere; neither is a run folder. A copy put back under the removed folder's name often gets
// its inode too (ext4 gives a freed one again), never its birth time. A folder that tells a
// birth time now and a mark that names none (of the version before), or the reverse, do not
// match: that folder cannot be told from a copy. nullopt when the folder cannot be looked at.
std::optional<std::string> mark_text(std::string_view name, int dir, const struct stat& in) {
  struct stat folder{};
  const std::optional<std::string> birth = birth_of(dir);
  if (!birth || ::fstat(dir, &folder) != 0) return std::nullopt;
  return std::string(kRunMarkText) + "Folder " + std::string(name) + ", device " +
         std::to_string(folder.st_dev) + " inode " + std::to_string(folder.st_ino) +
         (birth->empty() ? "" : ", born " + *birth) + ", in the folder of device " +
         std::to_string(in.st_dev) + " inode " + std::to_string(in.st_ino) + ".\n";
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
  struct stat in{};
  if (::fstatat(dir, "..", &in, 0) != 0) return -1;
  const std::optional<std::string> text = mark_text(name, dir, in);
  if (!text) return -1;
  const int fd =
      ::openat(dir, kMaking, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return -1;
  if (write_all(fd, text->data(), text->size()) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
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
  struct stat in{};
  if (::fstat(base, &in) != 0) return -1;
  const std::optional<std::string> expected = mark_text(name, dir, in);
  if (!expected) return -1;
  const std::string& want = *expected;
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

  // Removes the folder and its contents (once) and gives up its locks, as the program's end:
  // a thread other than the one that took the end waits for that end (take_the_end). A forked
  // child never removes its parent's folder.
  void remove() {
    if (::getpid() != owner_) return;
    take_the_end();
    if (std::exchange(removed_, true)) return;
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
  bool removed_ = false;  // by the thread that took the end alone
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

namespace detail {

void remove_run_folder() {
  if (TempFolder* folder = TempFolder::made()) folder->remove();
}

}  // namespace detail

}  // namespace rt::sys
