// Saves that replace a file whole or not at all, and copies made the same way.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/runtime/readfile.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_detail.hpp"

namespace fs = std::filesystem;

namespace rt::sys {

using detail::Fd;
using detail::give_owner;
using detail::kNotRegularError;
using detail::linked_file;
using detail::new_file_mode;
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

}  // namespace

AtomicFile::AtomicFile(const fs::path& file, std::optional<unsigned> new_mode) {
  const std::optional<fs::path> named = linked_file(file);
  if (!named) {
    failed(ELOOP);
    return;
  }
  file_ = *named;
  struct stat old {};
  const bool replaces = ::stat(file_.c_str(), &old) == 0;
  // Only a regular file is replaced: the rename would put a file in the place of a pipe or a
  // device (the super-user's, in that of the system's own). Looked at, never opened: an open of a
  // pipe for writing waits for a reader.
  if (replaces && !S_ISREG(old.st_mode)) {
    failed(S_ISDIR(old.st_mode) ? EISDIR : kNotRegularError);
    return;
  }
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
  struct stat st {};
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

}  // namespace rt::sys
