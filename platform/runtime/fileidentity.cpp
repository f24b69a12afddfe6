/*
 * Describes a file by its node, size and write time, so that two looks at a name can be compared.
 * file_identity starts from the current directory and follows links; identity_at does the looking
 * and identity_of packs the result.
 */
#include "platform/runtime/fileidentity.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/runtime/sys_detail.hpp"

namespace rt::sys {

FileIdentity identity_of(const struct stat& st) {
  return {.device = static_cast<std::uint64_t>(st.st_dev),
          .inode = static_cast<std::uint64_t>(st.st_ino),
          .size = static_cast<std::uint64_t>(st.st_size),
          .modified_seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec),
          .modified_nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

namespace detail {

std::optional<FileIdentity> identity_at(int folder, const char* name, bool follow) {
  struct stat st {};
  if (::fstatat(folder, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  if (S_ISREG(st.st_mode)) {
    // The open never waits: something put in the file's place meanwhile (a pipe) opens at once.
    const Fd fd(::openat(folder, name,
                         O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
    // A failed open or fstat leaves the answer of fstatat in place, so a file the program may not
    // read still gets an identity.
    if (struct stat opened{}; fd.get() >= 0 && ::fstat(fd.get(), &opened) == 0) st = opened;
  }
  return identity_of(st);
}

}  // namespace detail

std::optional<FileIdentity> file_identity(const std::filesystem::path& file) {
  return detail::identity_at(AT_FDCWD, file.c_str(), true);
}

}  // namespace rt::sys
