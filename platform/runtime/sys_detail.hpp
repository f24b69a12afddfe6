// What the parts of rt::sys share and no caller of it needs: descriptors, whole writes, the
// owner and mode of files a save makes, and the link a save follows.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/fileidentity.hpp"

namespace rt::sys::detail {

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The errno value of a file refused for being no regular file (a pipe, a device, a socket), which
// the messages word as kNotRegularFile.
inline constexpr int kNotRegularError = EINVAL;

// The identity of the file `name` in the folder `folder` (a descriptor, or AT_FDCWD for a path),
// as file_identity looks at it: a link followed or, with `follow` false, looked at itself;
// nullopt with the system's reason in errno when it cannot be looked at (ENOENT: nothing bears
// the name).
std::optional<FileIdentity> identity_at(int folder, const char* name, bool follow);

// Writes all of data at fd's position; false on any error or short write.
bool write_all(int fd, const char* data, std::size_t n);

// Gives the file open as `fd` the owner and group of `of` where this process may: the
// super-user may give any, a user only a group of its own (the owner is then left as it is).
void give_owner(int fd, const struct stat& of);

// The name of the open file `fd` in /proc/self/fd, by which it can be opened again or linked;
// nullopt, errno set, where /proc does not name it (not mounted: a chroot, a small container).
std::optional<std::filesystem::path> proc_name(int fd);

// Makes a file of a save's own under the first free name ".gnomara-save-<pid>-<n>": `make` makes
// it under the name given, or fails with errno EEXIST when the name is taken (one left by a
// killed program of the same number). A name of its own, not the file's with a suffix: that
// could be longer than the longest name the file system takes. The name made; empty, with the
// system's reason in errno, when none could be.
std::string fresh_name(const std::function<bool(const std::string&)>& make);

// Gives the file open as `to` the extended attributes of the file open as `from` where this
// process may set them (its access ACL, the user's own "user.", the security labels), and takes
// from `to` an access ACL `from` has none of (one the folder's default ACL gave it). Failures
// are ignored, as for owners: file systems without them.
void copy_attributes(int from, int to);

// The file a save of `file` replaces: `file` itself, or the file a symbolic link names, through
// every link of a chain (a relative link read from the link's folder); nullopt for a loop of
// links. Replacing the link instead would leave the file it names as it was.
std::optional<std::filesystem::path> linked_file(const std::filesystem::path& file);

// Flushes every stdio stream (fflush(nullptr)) on a thread of its own and waits at most `bound`
// for it, for a caller about to end the process: a console that takes nothing (a full pipe
// nobody reads, a terminal stopped by Ctrl-S) would hold it for ever. A flush not done in time
// goes on until the process ends, and what it still holds is lost. False when the flush did
// not end in time, or no thread could be started (nothing is flushed then).
bool flush_output_within(std::chrono::milliseconds bound);

// Removes this run's folder, when it was made (end_run).
void remove_run_folder();

}  // namespace rt::sys::detail
