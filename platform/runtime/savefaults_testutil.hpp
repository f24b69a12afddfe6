// What the tests of saving share: a file's content, and the ways a write fails. While a
// FileSizeLimit lives, no file of this process may grow beyond a number of bytes, and a write
// beyond fails with EFBIG (the signal it would raise is ignored meanwhile), as a disk that has
// no room left. A SmallDisk is a disk of its own that fills up (ENOSPC); while an OrdinaryUser
// lives, a ReadOnlyFolder refuses new files (EACCES) even to the super-user; ReachableByAll
// lets that user reach a folder of the test's own.
#pragma once

#include <signal.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/sys.hpp"

namespace rt::testing {

inline std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One way a save of a file fails, for a table of them: `make` brings the fault about, `undo`
// puts the file back as it was; the save's message names the file and then gives `reason`.
struct SaveFault {
  const char* what;
  std::function<void()> make, undo;
  std::string reason;    // how the reason begins
  std::size_t disk = 0;  // the bytes a file may grow to while saving (0: no bound)
};

// While it lives, a save waits at most `seconds` for the lock of another save
// (rt::sys::SaveLock): a tenth of a second where the test holds the lock itself, so that it does
// not wait seconds; long where programs save at once, so that none gives up on a busy machine.
class SaveLockWait {
 public:
  explicit SaveLockWait(double seconds) { rt::sys::set_save_lock_wait(seconds); }
  ~SaveLockWait() { rt::sys::set_save_lock_wait(was_); }
  SaveLockWait(const SaveLockWait&) = delete;
  SaveLockWait& operator=(const SaveLockWait&) = delete;

 private:
  double was_ = rt::sys::save_lock_wait();
};

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old_;
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_{};
};

// A small tmpfs of its own at `dir` (made when missing; by default a fresh folder in the run's
// temporary folder), of `bytes` rounded up to whole pages; unmounted at the end. Mounting needs
// the super-user: mounted() says whether it worked.
class SmallDisk {
 public:
  explicit SmallDisk(std::filesystem::path dir = {}, std::size_t bytes = 64 * 1024)
      : dir_(dir.empty() ? rt::sys::temp_dir() / ("small" + std::to_string(++count_))
                         : std::move(dir)) {
    std::filesystem::create_directories(dir_);
    mounted_ =
        ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::filesystem::path& dir() const { return dir_; }
  // Takes every free byte with a file of its own.
  void fill() const {
    std::ofstream out(dir_ / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }

 private:
  static inline int count_ = 0;
  std::filesystem::path dir_;
  bool mounted_ = false;
};

// While it lives, the calling thread reaches files as an ordinary user does: for the
// super-user, who may write into any folder, its file system user becomes "nobody", so that a
// folder without write permission for others refuses new files with EACCES. The folders on
// the way must let others through. Other users are ordinary already.
class OrdinaryUser {
 public:
  OrdinaryUser() : was_(::geteuid() == 0 ? ::setfsuid(65534) : -1) {}
  ~OrdinaryUser() {
    if (was_ >= 0) ::setfsuid(static_cast<uid_t>(was_));
  }
  OrdinaryUser(const OrdinaryUser&) = delete;
  OrdinaryUser& operator=(const OrdinaryUser&) = delete;

 private:
  int was_;
};

// While it lives, every user may pass through the folders on the way to `dir` (and `dir`
// itself): search permission for others is added where it is missing (a private temporary
// folder has none) and taken away again at the end.
class ReachableByAll {
 public:
  explicit ReachableByAll(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    for (fs::path p = fs::absolute(dir); p.has_relative_path(); p = p.parent_path()) {
      std::error_code ec;
      const fs::perms mode = fs::status(p, ec).permissions();
      if (ec || (mode & fs::perms::others_exec) != fs::perms::none) continue;
      fs::permissions(p, fs::perms::others_exec, fs::perm_options::add, ec);
      if (!ec) opened_.push_back(p);
    }
  }
  ~ReachableByAll() {
    for (const std::filesystem::path& p : opened_) {
      std::error_code ec;
      std::filesystem::permissions(p, std::filesystem::perms::others_exec,
                                   std::filesystem::perm_options::remove, ec);
    }
  }
  ReachableByAll(const ReachableByAll&) = delete;
  ReachableByAll& operator=(const ReachableByAll&) = delete;

 private:
  std::vector<std::filesystem::path> opened_;
};

// A folder of its own in the temporary folder, which every user may reach, written by the test
// and then locked: lock() leaves it readable by all and writable by nobody but the super-user
// (mode 0555), as a read-only folder of a user is. Removed at the end.
class ReadOnlyFolder {
 public:
  ReadOnlyFolder() : dir_(made()), reachable_(dir_) {}
  ~ReadOnlyFolder() {
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms(0755), ec);
    std::filesystem::remove_all(dir_, ec);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  const std::filesystem::path& dir() const { return dir_; }
  void lock() const { std::filesystem::permissions(dir_, std::filesystem::perms(0555)); }

 private:
  static std::filesystem::path made() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gn_readonly_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return {};
    std::filesystem::permissions(tmpl, std::filesystem::perms(0755));
    return tmpl;
  }
  std::filesystem::path dir_;
  ReachableByAll reachable_;
};

}  // namespace rt::testing
