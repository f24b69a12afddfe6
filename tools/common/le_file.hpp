// Little-endian binary stream files of the console tools: job files are read as far as their
// counts need, every count checked against the bytes that remain before anything is sized
// from it; result files are written value after value with no header, markers or padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace gn::tools {

// Files are read and written through a stream buffer of this size (or of the whole file when
// it is smaller): the small reads and writes of one value table row by row then reach the
// system in few large calls.
inline constexpr std::size_t kStreamBuffer = std::size_t{1} << 20;

// A job file (or bytes in memory) with a read position. Every read either consumes exactly
// what was asked for or fails without consuming anything, so a lying count can never cause
// an out-of-bounds read or an allocation larger than the file. A file is read as the reads
// ask, never whole: what a run holds is what its counts need.
class JobReader {
 public:
  // The open file, or nullopt when it cannot be opened or its size cannot be had.
  static std::optional<JobReader> load(const std::filesystem::path& path);
  // Bytes in memory, as a fuzzer or a test holds them.
  JobReader(const std::uint8_t* data, std::size_t size)
      : JobReader(std::vector<std::byte>(reinterpret_cast<const std::byte*>(data),
                                         reinterpret_cast<const std::byte*>(data) + size)) {}
  explicit JobReader(std::vector<std::byte> bytes)
      : bytes_(std::move(bytes)), size_(bytes_.size()) {}

  // A table of `count` values of `width` bytes each.
  struct Table {
    std::uint64_t count;
    std::size_t width;
  };

  std::size_t size() const { return size_; }
  std::size_t remaining() const { return size_ - pos_; }
  // True when `count` values of `width` bytes each remain (no overflow for any count).
  bool has(std::uint64_t count, std::size_t width) const;
  // True when every table, in turn, and `trailing` bytes more remain (no overflow for any
  // counts). A job's tables are checked together before the first is sized: a file that holds
  // its first table but not the others is refused before that table is held in memory.
  bool holds(std::initializer_list<Table> tables, std::uint64_t trailing = 0) const;

  // Passes over the next n bytes; false (passing over nothing) when fewer remain.
  bool skip(std::uint64_t n);
  bool read_int32(std::int32_t& v);
  bool read_real8(double& v);
  // Reads `count` values into `out` (resized); false, leaving `out` empty, when the file is
  // too short. Negative counts are the caller's business: pass 0 for them.
  bool read_int32s(std::uint64_t count, std::vector<std::int32_t>& out);
  bool read_real8s(std::uint64_t count, std::vector<double>& out);

 private:
  // Closes the file, then frees its stream buffer (when the deleter goes).
  struct FileCloser {
    std::unique_ptr<char[]> buffer;
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // Copies the next n bytes (n <= remaining()) to dst; false when the file fails.
  bool fetch(void* dst, std::size_t n);
  template <class T>
  bool read_many(std::uint64_t count, std::vector<T>& out);

  std::unique_ptr<std::FILE, FileCloser> file_;  // null for bytes in memory
  std::vector<std::byte> bytes_;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
};

// A result file written as a little-endian stream, whole or not at all: the values go to a
// temporary file of its own beside the file (for a symbolic link, beside the file it names,
// and the link stays), which a successful close() names ".gnomara-part-<pid>-<n>" and renames
// over the file. Until then any file of that name stays as it was, and a writer that fails or
// is destroyed before close() removes its temporary: a refused job or a full disk leaves no
// result, neither empty nor cut short. The temporary has no name before close() (O_TMPFILE,
// where the file system has it), so a run killed meanwhile leaves nothing either. Write
// failures are remembered, with the system's reason of the first; ok() tells whether
// everything reached the temporary.
class LeWriter {
 public:
  // nullopt, with the system's reason in errno, when the temporary cannot be made, or when
  // `path` names a folder (EISDIR) or a file marked read-only (EACCES).
  static std::optional<LeWriter> create(const std::filesystem::path& path);
  LeWriter(LeWriter&& other) noexcept
      : buffer_(std::move(other.buffer_)),
        file_(std::exchange(other.file_, nullptr)),
        ok_(other.ok_),
        error_(other.error_),
        path_(std::move(other.path_)),
        target_(std::move(other.target_)),
        temp_(std::exchange(other.temp_, {})) {}
  LeWriter& operator=(LeWriter&&) = delete;
  LeWriter(const LeWriter&) = delete;
  // Without a close() that succeeded: removes the temporary, the file stays as it was.
  ~LeWriter();

  // The file's name, as created.
  const std::filesystem::path& path() const { return path_; }

  void write_int32(std::int32_t v) { write_int32s({&v, 1}); }
  void write_real8(double v) { write_real8s({&v, 1}); }
  void write_int32s(std::span<const std::int32_t> v);
  void write_real8s(std::span<const double> v);
  // Writes v over the values written at byte `offset` (a header whose counts are known only
  // once the rest is written), then goes on at the end of the file.
  void overwrite_int32s(std::uint64_t offset, std::span<const std::int32_t> v);
  // Flushes and closes the temporary and, when everything reached it, renames it over the
  // file; returns ok(). When false, the temporary is gone, the file is as it was and errno
  // holds the reason of the first failure (a full disk: ENOSPC).
  bool close();
  bool ok() const { return ok_; }

 private:
  LeWriter(std::unique_ptr<char[]> buffer, std::FILE* f, std::filesystem::path path,
           std::filesystem::path target, std::filesystem::path temp)
      : buffer_(std::move(buffer)),
        file_(f),
        path_(std::move(path)),
        target_(std::move(target)),
        temp_(std::move(temp)) {}
  // Runs one step of writing, keeping the reason when it is the first that fails.
  template <class Step>
  void step(const Step& write);
  // Removes the temporary, if it is still there; errno is kept.
  void discard();
  std::unique_ptr<char[]> buffer_;  // the file's stream buffer, kept until the file is closed
  std::FILE* file_ = nullptr;
  bool ok_ = true;
  int error_ = 0;                 // the system's reason of the first failure
  std::filesystem::path path_;    // as created
  std::filesystem::path target_;  // the file the temporary replaces
  std::filesystem::path temp_;    // its name; empty while it has none, once renamed or removed
};

// Encoding helpers, usable by tests that build job files in memory.
void append_int32(std::vector<std::byte>& out, std::int32_t v);
void append_real8(std::vector<std::byte>& out, double v);

}  // namespace gn::tools
