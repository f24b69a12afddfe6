// Which version of a file a program read or wrote: what it keeps to tell, later, whether another
// program has put something else under that name since.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace rt::sys {

// The file system and the node a file is, its size and the time it was last written, to the
// nanosecond. An atomic save makes a new node, so a file saved over by another program differs
// in its node even where it holds the same bytes and was written at the same time.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file `st` describes.
FileIdentity identity_of(const struct stat& st);

// The identity of the file that stands at `file` now, as a save of `file` would find it: a
// symbolic link followed to the file it names. A regular file is opened to be looked at, so
// that a file system that keeps what it knows of files for a while (NFS) says what stands there
// now, as another computer may have saved over it; anything else is looked at, never opened.
// nullopt when nothing bears the name (or it cannot be looked at: its folder may not be entered).
std::optional<FileIdentity> file_identity(const std::filesystem::path& file);

}  // namespace rt::sys
