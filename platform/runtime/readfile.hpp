// Reading a file a user named. Only a regular file is read (a symbolic link is followed to
// it): a named pipe, a device, a socket or a folder is refused at once, before anything could
// wait on it, so that no read of a chosen file stalls the program until some other program
// writes into a pipe or never ends on a device. And each reader says the largest file it
// takes: a larger one is refused from its size before it is opened, so that no file keeps a
// reader busy or fills its memory however large it is. Every reader of such a file opens it
// here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include "platform/runtime/fileidentity.hpp"

namespace rt::sys {

// Why a file that is no regular file is refused.
inline constexpr const char* kNotRegularFile = "it is not a regular file";

// The bound of a reader that takes a file of any size: one that holds nothing of it (a copy)
// or only what counts checked against the file's size declare.
inline constexpr std::uint64_t kAnySize = UINT64_MAX;

// A regular file of at most `largest` bytes open for reading. Its name is looked at before it
// is opened, so that a pipe, a device or a larger file is never opened; the open itself never
// waits; and the file opened is looked at again, so that nothing put in place of the name
// meanwhile is read either.
class RegularFile {
 public:
  RegularFile(const std::filesystem::path& file, std::uint64_t largest);
  ~RegularFile();
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // Why it is not open: kNotRegularFile, "it is too large (<size> bytes; at most <largest> are
  // read)", or the system's text ("No such file or directory").
  const std::string& why() const { return why_; }
  // Whether it was refused for its size.
  bool too_large() const { return too_large_; }
  // Its size in bytes when it was opened.
  std::uint64_t size() const { return size_; }
  // The identity of the file opened, as it was when it was opened.
  const FileIdentity& identity() const { return identity_; }
  // The descriptor (close-on-exec), -1 when not open; it stays this object's.
  int fd() const { return fd_; }
  // Hands the descriptor over to the caller, who closes it; -1 when not open.
  int release();

 private:
  // Refuses a file that is no regular file, or is larger than `largest`: says why, and returns
  // true; false when it may be read.
  bool refuse(bool regular, std::uint64_t size, std::uint64_t largest);

  int fd_ = -1;
  std::uint64_t size_ = 0;
  FileIdentity identity_;
  std::string why_;
  bool too_large_ = false;
};

// A regular file of at most `largest` bytes read as an input stream (buffered, seekable), for
// the readers that take one. A file that is refused, or that cannot be opened, is a stream
// that has failed. The stream ends where the file ended when it was opened: what is written
// to it later is not read.
class FileInput : public std::istream {
 public:
  FileInput(const std::filesystem::path& file, std::uint64_t largest);
  ~FileInput() override;
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;

  bool is_open() const { return file_.is_open(); }
  const std::string& why() const { return file_.why(); }
  bool too_large() const { return file_.too_large(); }
  std::uint64_t size() const { return file_.size(); }
  const FileIdentity& identity() const { return file_.identity(); }

 private:
  RegularFile file_;
  std::unique_ptr<std::streambuf> buf_;
};

}  // namespace rt::sys
