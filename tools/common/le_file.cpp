#include "tools/common/le_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <system_error>

#include "platform/runtime/readfile.hpp"
#include "platform/runtime/sys.hpp"

namespace gn::tools {

namespace {

template <class T>
T from_le(const std::byte* p) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  U u = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) u |= U(std::to_integer<unsigned>(p[i])) << (8 * i);
  return std::bit_cast<T>(u);
}

template <class T>
void to_le(T v, std::byte* p) {
  using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  const U u = std::bit_cast<U>(v);
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = std::byte((u >> (8 * i)) & 0xff);
}

template <class T>
void write_many(std::FILE* f, bool& ok, std::span<const T> v) {
  if (!f || v.empty()) {
    ok = ok && f;
    return;
  }
  if constexpr (std::endian::native == std::endian::little) {
    ok = std::fwrite(v.data(), sizeof(T), v.size(), f) == v.size() && ok;
  } else {
    std::vector<std::byte> buf(v.size() * sizeof(T));
    for (std::size_t i = 0; i < v.size(); ++i) to_le(v[i], buf.data() + i * sizeof(T));
    ok = std::fwrite(buf.data(), 1, buf.size(), f) == buf.size() && ok;
  }
}

// A stream buffer of `size` bytes for f, or none (the C library's own) when it cannot be had.
std::unique_ptr<char[]> streambuffer(std::FILE* f, std::size_t size) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
  if (buffer && std::setvbuf(f, buffer.get(), _IOFBF, size) != 0) buffer.reset();
  return buffer;
}

// The file a result named `path` replaces: the file a symbolic link names (a chain of links
// followed), as opening the link for writing would write it; else `path` itself.
std::filesystem::path replaced_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
  std::filesystem::path named = std::filesystem::canonical(path, ec);
  return ec ? path : named;
}

// The folder a temporary for `file` is made in.
std::filesystem::path folder_of(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// Makes a file of this writer's own in `folder` under the first free name
// ".gnomara-part-<pid>-<n>": `make` makes it under the name given, or fails with errno EEXIST
// when the name is taken (one left by a killed run of the same number). A name of its own,
// not the file's with a suffix: that could be longer than the longest name the file system
// takes. The name made; empty, with the system's reason in errno, when none could be.
std::filesystem::path made_name(const std::filesystem::path& folder,
                                const std::function<bool(const std::filesystem::path&)>& make) {
  static std::atomic<unsigned> made{0};
  for (int tries = 0; tries < 100; ++tries) {
    std::filesystem::path name =
        folder / (".gnomara-part-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
    if (make(name)) return name;
    if (errno != EEXIST) break;
  }
  return {};
}

// A new file of this writer's own beside `file`, open for writing, with the mode of the file
// it replaces or, for a new one, that of any new file (0666 less the umask); -1, with the
// system's reason in errno, when none can be made. The file has no name (O_TMPFILE), so that a
// run killed before its close leaves nothing behind; where the file system has no such files,
// it is named at once (`temp`).
int temporary_beside(const std::filesystem::path& file, std::filesystem::path& temp) {
  struct stat old {};
  const bool replaces = ::stat(file.c_str(), &old) == 0;
  const std::filesystem::path folder = folder_of(file);
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
    temp = made_name(folder, [&fd](const std::filesystem::path& name) {
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      return fd >= 0;
    });
  }
  if (fd >= 0 && replaces) (void)::fchmod(fd, old.st_mode & 07777);
  return fd;
}

// Gives the unnamed file open as `fd` a name of its own in `folder`; empty, with the system's
// reason in errno, when it cannot.
std::filesystem::path named_temporary(int fd, const std::filesystem::path& folder) {
  const std::string open_file = "/proc/self/fd/" + std::to_string(fd);
  return made_name(folder, [&open_file](const std::filesystem::path& name) {
    return ::linkat(AT_FDCWD, open_file.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
}

}  // namespace

std::optional<JobReader> JobReader::load(const std::filesystem::path& path) {
  // A job named on the command line may be a pipe or a device: only a regular file is read.
  // Of any size: only what its counts declare is read, each count checked against the size.
  rt::sys::RegularFile file(path, rt::sys::kAnySize);
  if (!file.is_open()) return std::nullopt;
  const std::uint64_t n = file.size();
  std::unique_ptr<std::FILE, FileCloser> f(::fdopen(file.fd(), "rb"));
  if (!f) return std::nullopt;
  file.release();  // the stream closes it now
  f.get_deleter().buffer = streambuffer(
      f.get(), static_cast<std::size_t>(std::clamp<std::uintmax_t>(n, 1, kStreamBuffer)));
  JobReader r({});
  r.file_ = std::move(f);
  r.size_ = static_cast<std::size_t>(n);
  return r;
}

bool JobReader::has(std::uint64_t count, std::size_t width) const {
  return holds({{count, width}});
}

bool JobReader::holds(std::initializer_list<Table> tables, std::uint64_t trailing) const {
  if (trailing > remaining()) return false;
  std::uint64_t left = remaining() - trailing;
  for (const Table& t : tables) {
    if (t.width != 0 && t.count > left / t.width) return false;
    left -= t.count * t.width;
  }
  return true;
}

bool JobReader::fetch(void* dst, std::size_t n) {
  if (n == 0) return true;
  if (!file_) {
    std::memcpy(dst, bytes_.data() + pos_, n);
  } else if (std::fread(dst, 1, n, file_.get()) != n) {
    // The file changed under us: nothing more can be trusted.
    size_ = pos_;
    return false;
  }
  pos_ += n;
  return true;
}

template <class T>
bool JobReader::read_many(std::uint64_t count, std::vector<T>& out) {
  out.clear();
  if (!has(count, sizeof(T))) return false;
  out.resize(count);
  if (!fetch(out.data(), count * sizeof(T))) {
    out.clear();
    return false;
  }
  if constexpr (std::endian::native != std::endian::little) {
    for (T& v : out) v = from_le<T>(reinterpret_cast<const std::byte*>(&v));
  }
  return true;
}

bool JobReader::skip(std::uint64_t n) {
  if (n > remaining()) return false;
  if (file_ && std::fseek(file_.get(), static_cast<long>(pos_ + n), SEEK_SET) != 0) {
    size_ = pos_;
    return false;
  }
  pos_ += static_cast<std::size_t>(n);
  return true;
}

bool JobReader::read_int32(std::int32_t& v) {
  std::byte b[4];
  if (!has(1, 4) || !fetch(b, 4)) return false;
  v = from_le<std::int32_t>(b);
  return true;
}

bool JobReader::read_real8(double& v) {
  std::byte b[8];
  if (!has(1, 8) || !fetch(b, 8)) return false;
  v = from_le<double>(b);
  return true;
}

bool JobReader::read_int32s(std::uint64_t count, std::vector<std::int32_t>& out) {
  return read_many(count, out);
}

bool JobReader::read_real8s(std::uint64_t count, std::vector<double>& out) {
  return read_many(count, out);
}

std::optional<LeWriter> LeWriter::create(const std::filesystem::path& path) {
  const std::filesystem::path target = replaced_file(path);
  std::error_code ec;
  if (std::filesystem::is_directory(target, ec)) {
    errno = EISDIR;
    return std::nullopt;
  }
  if (rt::sys::read_only_file(target)) {
    errno = EACCES;
    return std::nullopt;
  }
  std::filesystem::path temp;
  const int fd = temporary_beside(target, temp);
  if (fd < 0) return std::nullopt;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    const int reason = errno;
    ::close(fd);
    if (!temp.empty()) std::filesystem::remove(temp, ec);
    errno = reason;
    return std::nullopt;
  }
  std::unique_ptr<char[]> buffer = streambuffer(f, kStreamBuffer);
  return LeWriter(std::move(buffer), f, path, target, std::move(temp));
}

LeWriter::~LeWriter() {
  if (file_) std::fclose(file_);
  discard();
}

void LeWriter::discard() {
  if (temp_.empty()) return;
  const int reason = errno;
  std::error_code ec;
  std::filesystem::remove(temp_, ec);
  temp_.clear();
  errno = reason;
}

template <class Step>
void LeWriter::step(const Step& write) {
  const bool was_ok = ok_;
  errno = 0;
  write();
  if (was_ok && !ok_) error_ = errno != 0 ? errno : EIO;  // EIO: the library gave no reason
}

void LeWriter::write_int32s(std::span<const std::int32_t> v) {
  step([&] { write_many(file_, ok_, v); });
}
void LeWriter::write_real8s(std::span<const double> v) {
  step([&] { write_many(file_, ok_, v); });
}

void LeWriter::overwrite_int32s(std::uint64_t offset, std::span<const std::int32_t> v) {
  step([&] {
    const bool moved = file_ && std::fflush(file_) == 0 &&
                       fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
    if (moved) write_many(file_, ok_, v);
    ok_ = moved && std::fflush(file_) == 0 && fseeko(file_, 0, SEEK_END) == 0 && ok_;
  });
}

bool LeWriter::close() {
  if (file_) {
    step([&] { ok_ = std::fflush(file_) == 0 && ok_; });
    if (ok_ && temp_.empty()) {
      step([&] {
        temp_ = named_temporary(::fileno(file_), folder_of(target_));
        ok_ = !temp_.empty();
      });
    }
    step([&] { ok_ = std::fclose(file_) == 0 && ok_; });
    file_ = nullptr;
    if (ok_) step([&] { ok_ = std::rename(temp_.c_str(), target_.c_str()) == 0; });
    if (ok_) temp_.clear();
  }
  if (!ok_) {
    discard();
    errno = error_;
  }
  return ok_;
}

void append_int32(std::vector<std::byte>& out, std::int32_t v) {
  const std::size_t n = out.size();
  out.resize(n + 4);
  to_le(v, out.data() + n);
}

void append_real8(std::vector<std::byte>& out, double v) {
  const std::size_t n = out.size();
  out.resize(n + 8);
  to_le(v, out.data() + n);
}

}  // namespace gn::tools
