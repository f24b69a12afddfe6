// Saves that replace a file whole or not at all, and copies made the same way.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/runtime/readfile.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_detail.hpp"

namespace fs = std::filesystem;

namespace rt::sys {

using detail::copy_attributes;
using detail::Fd;
using detail::fresh_name;
using detail::give_owner;
using detail::kNotRegularError;
using detail::proc_name;
using detail::write_all;

namespace {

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

// Whether `file` (the file a link names) exists and is something other than a regular file.
bool not_regular_file(const fs::path& file) {
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  return fs::exists(st) && !fs::is_regular_file(st);
}

// Whether a file's mode marks it read-only: it lacks owner write.
bool marked_read_only(const struct stat& st) {
  return (st.st_mode & S_IWUSR) == 0;
}

// The folder of `file` opened relative to `at` (as a path for the *at calls, which needs no
// read permission of the folder), or -1 with the system's reason in errno.
int open_folder(int at, const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  return ::openat(at, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The name of `file` in its folder ("." for a path that ends in a separator: the folder).
std::string name_in_folder(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.empty() ? "." : name;
}

// The text of the symbolic link `name` in the folder `folder`; nullopt, with the reason in errno,
// when it cannot be read.
std::optional<fs::path> link_text(int folder, const std::string& name) {
  std::string text(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(folder, name.c_str(), text.data(), text.size());
  if (n < 0) return std::nullopt;
  if (static_cast<std::size_t>(n) == text.size()) {
    errno = ENAMETOOLONG;
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(n));
  return fs::path(text);
}

// Where a save of `file` writes: the folder of the file it replaces, open, that file's name in
// it, and what stands there now. A symbolic link at the name is followed, through a chain of
// them, each link's text read from its own folder as the system reads it, and each next folder
// opened from the one before: the folder found is held open, so that every later step of the
// save acts in it, whatever is put in its place meanwhile.
struct Place {
  int folder = -1;  // open with O_PATH; -1 when `error`
  std::string name;
  bool exists = false;
  struct stat st {};  // what stands at the name, when something does (never a link)
  int error = 0;      // why the file cannot be written
};

Place place_of(const fs::path& file) {
  constexpr int kMaxLinks = 40;  // the system's own bound on a chain of links
  Place p;
  p.folder = open_folder(AT_FDCWD, file);
  p.name = name_in_folder(file);
  for (int links = 0; p.folder >= 0; ++links) {
    if (::fstatat(p.folder, p.name.c_str(), &p.st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) p.error = errno;  // a new file when nothing bears the name
      return p;
    }
    if (!S_ISLNK(p.st.st_mode)) {
      p.exists = true;
      return p;
    }
    if (links == kMaxLinks) {
      p.error = ELOOP;
      return p;
    }
    const std::optional<fs::path> to = link_text(p.folder, p.name);
    const int next = to ? open_folder(p.folder, *to) : -1;  // an absolute link starts at the root
    const int reason = errno;
    ::close(p.folder);
    p.folder = next;
    errno = reason;
    if (to) p.name = name_in_folder(*to);
  }
  p.error = errno;
  return p;
}

// Why a save may not replace what stands at its name (0: it may): only a regular file is
// replaced, as the rename would put a file in the place of a pipe or a device (the super-user's,
// in that of the system's own); one its user marked read-only is not, nor one this process may
// not write (the super-user passes that test for every file, a user for its own).
int refusal_of(const Place& p) {
  if (S_ISDIR(p.st.st_mode)) return EISDIR;
  if (!S_ISREG(p.st.st_mode)) return kNotRegularError;
  if (marked_read_only(p.st)) return EACCES;
  if (::faccessat(p.folder, p.name.c_str(), W_OK, 0) != 0) return errno;
  return 0;
}

// The file `p` names, open to look at its extended attributes (for reading, or for writing where
// it may not be read), or -1 where it cannot be opened or is no longer the file looked at. Never
// waited on: whatever was put in its place meanwhile.
int open_replaced(const Place& p) {
  for (const int access : {O_RDONLY, O_WRONLY}) {
    const int fd =
        ::openat(p.folder, p.name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_dev == p.st.st_dev && st.st_ino == p.st.st_ino) return fd;
    ::close(fd);
    return -1;
  }
  return -1;
}

// A replaced file's owner and group where we may give them, then its extended attributes (its
// access ACL: with one, the mode's group bits are its mask, and the users it names keep their
// rights), then its mode, which agrees with that ACL (a change of owner clears the set-id bits).
// Failures are ignored (file systems without owners, modes or attributes).
void take_attributes(int fd, const Place& place) {
  give_owner(fd, place.st);
  const Fd file(open_replaced(place));
  copy_attributes(file.get(), fd);
  (void)::fchmod(fd, place.st.st_mode & 07777);
}

// The temporary's name in a folder of the save's own.
constexpr const char* kTemporary = "file";

// Removes the file `path` names as it goes, for a file of our own; keeps errno.
struct RemovedAtEnd {
  fs::path path;
  ~RemovedAtEnd() {
    const int reason = errno;
    if (!path.empty()) ::unlink(path.c_str());
    errno = reason;
  }
};

}  // namespace

AtomicFile::AtomicFile(const fs::path& file, std::optional<unsigned> new_mode, Flush flush)
    : flush_(flush), file_(file) {
  const Place place = place_of(file);
  folder_ = place.folder;
  name_ = place.name;
  if (place.error != 0) {
    failed(place.error);
    return;
  }
  // Looked at, never opened: an open of a pipe for writing waits for a reader.
  if (const int refusal = place.exists ? refusal_of(place) : 0) {
    failed(refusal);
    return;
  }
  // A new file is made with the mode asked for (0666: what `touch` asks), so that the system
  // gives it what the folder gives every new file: the umask, or the folder's default ACL in its
  // place. A replaced file's temporary is made private, then given that file's attributes.
  if (!make_temporary(place.exists ? S_IRUSR | S_IWUSR : new_mode.value_or(0666))) {
    failed(errno);
    return;
  }
  if (place.exists) take_attributes(fd_, place);
}

// The temporary has no name in the file's folder until commit(), so that a program killed
// meanwhile leaves nothing there: it is made nameless (O_TMPFILE), to be named at the commit
// through /proc. Where it cannot be (a file system without nameless files, NFS: EOPNOTSUPP;
// EISDIR from a kernel without them; no /proc, in a chroot or a small container), it is named at
// once in a folder of the save's own made in the file's folder, which this user alone may enter:
// the nameless file linked there through its descriptor where the system allows that (the
// super-user), else a file made there by name. A folder made in a folder takes on its default
// ACL, so a new file made in it is given what the file's folder gives its own.
bool AtomicFile::make_temporary(unsigned mode) {
  fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd_ >= 0 && proc_name(fd_)) return true;
  if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR) return false;
  if (!make_private_folder()) return false;
  if (fd_ >= 0 && ::linkat(fd_, "", temp_folder_, kTemporary, AT_EMPTY_PATH) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0)
    fd_ = ::openat(temp_folder_, kTemporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   mode);
  if (fd_ < 0) return false;
  temp_ = kTemporary;
  return true;
}

bool AtomicFile::make_private_folder() {
  private_ = fresh_name(
      [this](const std::string& name) { return ::mkdirat(folder_, name.c_str(), S_IRWXU) == 0; });
  if (private_.empty()) return false;
  temp_folder_ = ::openat(folder_, private_.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return temp_folder_ >= 0;
}

void AtomicFile::remove_private_folder() {
  if (temp_folder_ >= 0) ::close(std::exchange(temp_folder_, -1));
  if (!private_.empty()) ::unlinkat(folder_, private_.c_str(), AT_REMOVEDIR);
  private_.clear();
}

AtomicFile::~AtomicFile() {
  const int reason = errno;  // kept for the caller's message
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlinkat(temp_at(), temp_.c_str(), 0);
  remove_private_folder();
  if (folder_ >= 0) ::close(folder_);
  errno = reason;
}

bool AtomicFile::failed(int error) {
  if (error_ == 0) error_ = error;
  errno = error_;
  return false;
}

bool AtomicFile::write(std::string_view bytes) {
  if (error_ != 0) return failed(error_);
  if (fd_ < 0) return failed(EBADF);
  if (!write_all(fd_, bytes.data(), bytes.size())) return failed(errno);
  written_ += bytes.size();
  return true;
}

bool AtomicFile::write_at(std::uint64_t offset, std::string_view bytes) {
  if (error_ != 0) return failed(error_);
  if (fd_ < 0) return failed(EBADF);
  if (offset > written_ || bytes.size() > written_ - offset) return failed(EINVAL);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t w =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return failed(w == 0 ? EIO : errno);
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// Gives the temporary a name in the folder, where it has none yet; whether it has one.
bool AtomicFile::name_temporary() {
  if (!temp_.empty()) return true;
  const std::optional<fs::path> open_file = proc_name(fd_);
  if (!open_file) return false;
  temp_ = fresh_name([&](const std::string& name) {
    return ::linkat(AT_FDCWD, open_file->c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
  return !temp_.empty();
}

bool AtomicFile::commit() {
  if (error_ != 0) return failed(error_);  // a save that failed once is never put in place
  if (fd_ < 0) return failed(EBADF);
  struct stat st {};
  int error = 0;
  std::optional<SaveLock> lock;
  if ((flush_ == Flush::kToDisk && ::fsync(fd_) != 0) || ::fstat(fd_, &st) != 0)
    error = errno;
  else if (static_cast<std::uint64_t>(st.st_size) != written_)
    error = EIO;
  else if (!lock_for_rename(lock) || !name_temporary())
    error = errno;
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return failed(error);
  // What was written, looked at by the name of our own it still has, once closed: a file system
  // that sets a file's time as it is closed has set it by now, and no other program's save can
  // stand at this name.
  struct stat made {};
  if (::fstatat(temp_at(), temp_.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0) return failed(errno);
  if (!put_in_place()) return false;
  identity_ = identity_of(made);
  temp_.clear();
  remove_private_folder();
  // The new name reaches the disk with its folder. The file is in place by now: a folder that
  // cannot be flushed (one this process may not read) leaves it so.
  if (flush_ == Flush::kToDisk) {
    const Fd folder(::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) (void)::fsync(folder.get());
  }
  return true;
}

// A save that checks what it replaces holds the file's save lock from its look at the name to
// the rename: another such save, in this program or another, that looked before this one renamed
// would otherwise find the same file there and rename over this one unasked. The lock is taken
// before the temporary gets a name in the folder, so that a program killed while it waits for
// the lock leaves nothing beside the file. False, with EBUSY and the lock's reason, where it
// cannot be had.
bool AtomicFile::lock_for_rename(std::optional<SaveLock>& lock) {
  if (!checks_standing_) return true;
  lock.emplace(file_);
  if (lock->held()) return true;
  lock_refusal_ = lock->why();
  errno = EBUSY;
  return false;
}

bool AtomicFile::put_in_place() {
  if (checks_standing_ && !still_standing()) return false;
  return ::renameat(temp_at(), temp_.c_str(), folder_, name_.c_str()) == 0 || failed(errno);
}

void AtomicFile::replace_only(const std::optional<FileIdentity>& standing) {
  checks_standing_ = true;
  standing_ = standing;
}

bool AtomicFile::still_standing() {
  const std::optional<FileIdentity> now = detail::identity_at(folder_, name_.c_str(), false);
  if (!now && errno != ENOENT) return failed(errno);
  if (now == standing_) return true;
  replaced_meanwhile_ = true;
  return failed(ECANCELED);
}

bool write_atomically(const fs::path& file, const std::function<bool(const fs::path&)>& write) {
  // One save from the first byte the writer makes: an ending waits for the file in place.
  const SaveUnderWay under_way;
  // The writer fills a file in memory: many writers do not report a write the disk refused.
  // Its bytes then go to the disk, where every write, the flush and the close are checked, and
  // only a complete copy replaces the file. The file in memory is named through /proc; where
  // /proc does not name it (a chroot, a small container), the writer fills a file of the run
  // folder, private to this user, instead.
  Fd memory(::memfd_create("gnomara-save", MFD_CLOEXEC));
  if (memory.get() < 0) return false;
  const std::optional<fs::path> in_memory = proc_name(memory.get());
  const RemovedAtEnd on_disk{in_memory ? fs::path() : temp_name("save")};
  errno = 0;  // a writer that fails without a reason of the system's leaves none
  if (!write(in_memory ? *in_memory : on_disk.path)) return false;
  const Fd read_back(in_memory ? -1
                               : ::open(on_disk.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!in_memory && read_back.get() < 0) return false;
  AtomicFile out(file);
  return copy_all(in_memory ? memory.get() : read_back.get(), out) && out.commit();
}

bool read_only_file(const fs::path& file) {
  // The mode, not access(): the super-user may write any file, yet a file marked read-only
  // stays so; a file another user owns is not read-only for its mode.
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && marked_read_only(st);
}

std::string write_failure(const fs::path& file, int error) {
  if (error == EACCES && read_only_file(file)) return "the file " + file.string() + " is read-only";
  return "cannot write " + file.string() + ": " +
         (error == kNotRegularError && not_regular_file(file) ? kNotRegularFile
          : error != 0                                        ? std::strerror(error)
                                                              : "the file was not written whole");
}

void copy_file(const fs::path& from, const fs::path& to) {
  const auto failed = [&](const std::string& why) { return CopyError(from, to, why, false); };
  // Only a regular file is copied: a pipe or a device is refused before anything waits on it.
  // A copy holds nothing of the file in memory: any size is copied, as far as the disk takes it.
  const RegularFile source(from, kAnySize);
  if (!source.is_open()) throw CopyError(from, to, source.why(), true);
  struct stat st {};
  const unsigned mode = ::fstat(source.fd(), &st) == 0 ? st.st_mode & 0777 : 0666;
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

}  // namespace rt::sys
