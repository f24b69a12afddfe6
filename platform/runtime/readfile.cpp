#include "platform/runtime/readfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace rt::sys {

namespace {

// Reads up to n bytes at the file's position; the count read, -1 on an error.
ssize_t read_some(int fd, char* to, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd, to, n);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// The bytes of a regular file of `size` bytes through a buffer of its own; reads beyond the
// buffer's size go straight into the reader's memory, and a seek within what the buffer holds
// reads nothing. Nothing past `size` is read: the file ends where it ended when its size was
// taken, however much is written to it since.
class FileBuffer : public std::streambuf {
 public:
  FileBuffer(int fd, std::uint64_t size)
      : fd_(fd), size_(static_cast<off_type>(size)), buffer_(fd >= 0 ? kSize : 0) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const ssize_t got = fd_ < 0 ? -1 : read_some(fd_, buffer_.data(), left(buffer_.size()));
    if (got <= 0) return traits_type::eof();
    at_ += got;
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
  }

  std::streamsize xsgetn(char* to, std::streamsize n) override {
    std::streamsize done = std::min<std::streamsize>(n, egptr() - gptr());
    if (done > 0) {
      std::memcpy(to, gptr(), static_cast<std::size_t>(done));
      gbump(static_cast<int>(done));
    }
    if (done == n) return done;
    if (n - done < static_cast<std::streamsize>(buffer_.size()))
      return done + std::streambuf::xsgetn(to + done, n - done);
    // The buffer no longer holds the bytes before the file's position.
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    while (done < n) {
      const std::size_t want = left(static_cast<std::size_t>(n - done));
      const ssize_t got = want == 0 ? 0 : read_some(fd_, to + done, want);
      if (got <= 0) break;
      at_ += got;
      done += got;
    }
    return done;
  }

  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    if (fd_ < 0) return pos_type(off_type(-1));
    // The buffer holds the bytes [at_ - held, at_) of the file.
    const off_type held = egptr() - eback();
    const off_type target = dir == std::ios_base::beg   ? off
                            : dir == std::ios_base::end ? size_ + off
                                                        : at_ - (egptr() - gptr()) + off;
    if (target >= at_ - held && target <= at_) {
      setg(eback(), egptr() - (at_ - target), egptr());
      return pos_type(target);
    }
    if (target < 0) return pos_type(off_type(-1));
    const off_t at = ::lseek(fd_, static_cast<off_t>(target), SEEK_SET);
    if (at < 0) return pos_type(off_type(-1));
    at_ = at;
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    return pos_type(off_type(at));
  }

  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }

 private:
  // How many of `n` bytes may be read from the file's position: none past its size.
  std::size_t left(std::size_t n) const {
    return at_ >= size_ ? 0
                        : static_cast<std::size_t>(std::min<off_type>(size_ - at_, off_type(n)));
  }

  static constexpr std::size_t kSize = 64 * 1024;
  int fd_;
  off_type size_;
  std::vector<char> buffer_;
  off_type at_ = 0;  // the file's position: where the bytes the buffer holds end
};

// Why a file larger than its reader takes is refused.
std::string too_large_file(std::uint64_t size, std::uint64_t largest) {
  return "it is too large (" + std::to_string(size) + " bytes; at most " + std::to_string(largest) +
         " are read)";
}

}  // namespace

RegularFile::RegularFile(const std::filesystem::path& file, std::uint64_t largest) {
  // Looked at before the open: a pipe or a device is never opened (an open of a pipe waits for
  // a writer; opening a device may act on it), nor a file larger than the reader takes.
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    why_ = std::strerror(errno);
    return;
  }
  if (refuse(S_ISREG(st.st_mode), static_cast<std::uint64_t>(st.st_size), largest)) return;
  // The name may be given to a pipe meanwhile: the open does not wait, and what it opened is
  // looked at again.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why_ = std::strerror(errno);
    return;
  }
  if (refuse(::fstat(fd, &st) == 0 && S_ISREG(st.st_mode), static_cast<std::uint64_t>(st.st_size),
             largest)) {
    ::close(fd);
    return;
  }
  // Reads of a regular file never wait on a writer; the flag is taken off so that the file
  // reads as one opened the usual way.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  identity_ = identity_of(st);
}

bool RegularFile::refuse(bool regular, std::uint64_t size, std::uint64_t largest) {
  if (!regular) {
    why_ = kNotRegularFile;
  } else if (size > largest) {
    why_ = too_large_file(size, largest);
    too_large_ = true;
  }
  return !why_.empty();
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      identity_(other.identity_),
      why_(std::move(other.why_)),
      too_large_(other.too_large_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    identity_ = other.identity_;
    why_ = std::move(other.why_);
    too_large_ = other.too_large_;
  }
  return *this;
}

int RegularFile::release() {
  return std::exchange(fd_, -1);
}

FileInput::FileInput(const std::filesystem::path& file, std::uint64_t largest)
    : std::istream(nullptr),
      file_(file, largest),
      buf_(std::make_unique<FileBuffer>(file_.fd(), file_.size())) {
  rdbuf(buf_.get());
  if (!file_.is_open()) setstate(std::ios_base::failbit);
}

FileInput::~FileInput() = default;

}  // namespace rt::sys
