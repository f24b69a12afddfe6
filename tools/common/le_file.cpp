/*
 * Reads and writes four- and eight-byte values as little-endian bytes, whatever the byte order of
 * the machine. On the reading side, scalars and tables are checked against remaining() and then
 * copied by fetch; fetch and skip advance pos_ only on success. On the writing side, values
 * collect in buffer_, flush hands them to the temporary and close commits it. Writing runs inside
 * step, which ties the fall of ok_ to the errno behind it, so a later failure does not replace the
 * first reason.
 */
#include "tools/common/le_file.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "platform/runtime/readfile.hpp"
#include "platform/runtime/sys.hpp"

namespace gn::tools {

namespace {

template <class T>
T from_le(const std::byte* p) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  U u = 0;
  // Each byte is widened to U before the shift, which reaches 56 bits for an eight-byte value. The
  // bytes 2c 01 00 00 give 44 + (1 << 8) = 300 on either byte order.
  for (std::size_t i = 0; i < sizeof(T); ++i) u |= U(std::to_integer<unsigned>(p[i])) << (8 * i);
  return std::bit_cast<T>(u);
}

template <class T>
void to_le(T v, std::byte* p) {
  using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  const U u = std::bit_cast<U>(v);
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = std::byte((u >> (8 * i)) & 0xff);
}

// A stream buffer of `size` bytes for f, or none (the C library's own) when it cannot be had.
std::unique_ptr<char[]> streambuffer(std::FILE* f, std::size_t size) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
  if (buffer && std::setvbuf(f, buffer.get(), _IOFBF, size) != 0) buffer.reset();
  return buffer;
}

// Appends the values of v to `out` as little-endian bytes.
template <class T>
void append_le(std::vector<char>& out, std::span<const T> v) {
  const std::size_t n = out.size();
  out.resize(n + v.size_bytes());
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out.data() + n, v.data(), v.size_bytes());
  } else {
    for (std::size_t i = 0; i < v.size(); ++i)
      to_le(v[i], reinterpret_cast<std::byte*>(out.data() + n + i * sizeof(T)));
  }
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
  // setvbuf has to come before the first read, and the buffer must outlive the stream, so the
  // deleter holds it. The clamp gives an empty file 1 byte, a 300-byte file 300 and a large one
  // kStreamBuffer.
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
    // Dividing avoids the overflow that count * width could have; once this passes, the product
    // below is at most `left`. With 20 bytes remaining and 4 trailing, left is 16: a table of 2 x
    // 8 leaves 0, and a following 1 x 4 is refused since 1 > 0 / 4.
    if (t.width != 0 && t.count > left / t.width) return false;
    left -= t.count * t.width;
  }
  return true;
}

// Callers check n against remaining() first. After a short read the stream no longer stands at
// pos_, so size_ drops to pos_ and later reads of one byte or more fail their check.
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
    // Converting in place works because from_le gathers all the bytes in its own integer before v
    // is assigned.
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
  // Read back at once by the program that ran the tool: the disk need not be waited for.
  auto file =
      std::make_unique<rt::sys::AtomicFile>(path, std::nullopt, rt::sys::AtomicFile::Flush::kCache);
  if (const int refusal = file->error()) {
    errno = refusal;
    return std::nullopt;
  }
  return LeWriter(path, std::move(file));
}

LeWriter::LeWriter(std::filesystem::path path, std::unique_ptr<rt::sys::AtomicFile> file)
    : file_(std::move(file)), path_(std::move(path)) {
  buffer_.reserve(kStreamBuffer);
}

// Defaulted here, like the destructor, because the header only declares AtomicFile and unique_ptr
// needs the complete type to delete it.
LeWriter::LeWriter(LeWriter&& other) noexcept = default;

LeWriter::~LeWriter() = default;

template <class Step>
void LeWriter::step(const Step& write) {
  // errno is cleared first so that a stale value is not taken for this step's reason; only the
  // change from ok to failed records one.
  const bool was_ok = ok_;
  errno = 0;
  write();
  if (was_ok && !ok_) error_ = errno != 0 ? errno : EIO;  // EIO: no reason given
}

bool LeWriter::flush() {
  if (!file_) {
    errno = EBADF;  // closed
    return false;
  }
  const bool handed = file_->write(std::string_view(buffer_.data(), buffer_.size()));
  buffer_.clear();
  return handed;
}

template <class T>
void LeWriter::write_values(std::span<const T> v) {
  step([&] {
    while (ok_ && !v.empty()) {
      // Flushes when not even one more value fits: with 4 bytes free, a double goes into an
      // emptied buffer and is not split. A failed flush ends the loop.
      if (buffer_.size() + sizeof(T) > kStreamBuffer) ok_ = flush();
      const std::size_t n = std::min(v.size(), (kStreamBuffer - buffer_.size()) / sizeof(T));
      if (ok_) append_le(buffer_, v.first(n));
      v = v.subspan(n);
    }
  });
}

void LeWriter::write_int32s(std::span<const std::int32_t> v) {
  write_values(v);
}
void LeWriter::write_real8s(std::span<const double> v) {
  write_values(v);
}

void LeWriter::overwrite_int32s(std::uint64_t offset, std::span<const std::int32_t> v) {
  step([&] {
    std::vector<char> bytes;
    append_le(bytes, v);
    // The values to replace may still be in buffer_, so it is flushed before write_at. After
    // close, flush fails first and file_ is not dereferenced.
    ok_ = ok_ && flush() && file_->write_at(offset, std::string_view(bytes.data(), bytes.size()));
  });
}

bool LeWriter::close() {
  if (file_) {
    step([&] { ok_ = ok_ && flush() && file_->commit(); });
    file_.reset();  // without a commit its temporary goes with it
  }
  // Set last, since dropping the temporary may change errno. A repeated close skips the commit and
  // reports the same result.
  if (!ok_) errno = error_;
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
